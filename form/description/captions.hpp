#pragma once
// The form's fixed texts: the titles, messages, captions, questions and menu items of MAINFORM, its
// font faces and the names of its output files, in code page 932. Every text is exact to the byte;
// the readable text stands beside each.

#include <string_view>

namespace bidloom::form {

// Window and titles
// clang-format off
inline constexpr std::string_view form_title_at_creation = "Lotwright(Light)"; // Lotwright(Light)
inline constexpr std::string_view title_base = "Lotwright(Light) Ver1.0 "; // Lotwright(Light) Ver1.0 
inline constexpr std::string_view text_mode_suffix = "\x81\x6D\x82\x73\x82\x64\x82\x77\x82\x73\x83\x82\x81\x5B\x83\x68\x81\x6E"; // ［ＴＥＸＴモード］
inline constexpr std::string_view html_mode_suffix = "\x81\x6D\x82\x67\x82\x73\x82\x6C\x82\x6B\x83\x82\x81\x5B\x83\x68\x81\x6E"; // ［ＨＴＭＬモード］

// Messages in T_MSG
inline constexpr std::string_view text_mode_message = "\x93\xE0\x97\x65\x82\xF0\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x81\x41\x81\x75\x8E\xC0\x8D\x73\x81\x76\x82\xF0\x89\x9F\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2\x81\x42"; // 内容を入力して、「実行」を押して下さい。
inline constexpr std::string_view html_mode_message = "\x93\xE0\x97\x65\x82\xF0\x8A\x6D\x94\x46\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2\x81\x42\xB8\xD8\xAF\xCC\xDF\xCE\xDE\xB0\xC4\xDE\x82\xC9\x93\x5D\x91\x97\x82\xB5\x82\xDC\x82\xB7\x81\x42"; // 内容を確認して下さい。ｸﾘｯﾌﾟﾎﾞｰﾄﾞに転送します。

// Button and label captions
inline constexpr std::string_view execute_caption = "\x8E\xC0\x8D\x73"; // 実行
inline constexpr std::string_view confirm_caption = "\x8A\x6D\x94\x46"; // 確認
inline constexpr std::string_view clear_caption = "\x83\x4E\x83\x8A\x83\x41"; // クリア
inline constexpr std::string_view back_to_text_caption = "\x5B\x54\x45\x58\x54\x5D\x96\xDF\x82\xB7"; // [TEXT]戻す
inline constexpr std::string_view cancel_caption = "\x92\x86\x8E\x7E"; // 中止
inline constexpr std::string_view days_heading = "\x93\xFA\x90\x94"; // 日数
inline constexpr std::string_view convert_caption = "\x95\xCF\x8A\xB7"; // 変換
inline constexpr std::string_view undo_caption = "\x8E\xE6\x8F\xC1"; // 取消

// Questions and messages in boxes
inline constexpr std::string_view cancel_question = "\x8F\x88\x97\x9D\x82\xF0\x92\x86\x8E\x7E\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48"; // 処理を中止しますか？
inline constexpr std::string_view transferred_question = "\x93\x5D\x91\x97\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48"; // 転送しました。終了しますか？
inline constexpr std::string_view clipboard_failed_message = "\x83\x4E\x83\x8A\x83\x62\x83\x76\x83\x7B\x81\x5B\x83\x68\x82\xC9\x93\x5D\x91\x97\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42"; // クリップボードに転送できませんでした。

// Window menu additions
inline constexpr std::string_view copy_menu = "\x83\x52\x83\x73\x81\x5B\x28\x26\x59\x29"; // コピー(&Y)
inline constexpr std::string_view copy_text_item = "\x83\x65\x83\x4C\x83\x58\x83\x67\x28\x26\x54\x29"; // テキスト(&T)
inline constexpr std::string_view copy_graphic_item = "\x83\x65\x83\x4C\x83\x58\x83\x67\x2F\x83\x4F\x83\x89\x83\x74\x83\x42\x83\x62\x83\x4E\x28\x26\x4D\x29"; // テキスト/グラフィック(&M)
inline constexpr std::string_view preview_item = "\x83\x76\x83\x8C\x83\x72\x83\x85\x81\x5B\x28\x26\x50\x29"; // プレビュー(&P)

// The preview window
inline constexpr std::string_view preview_title = "\x83\x76\x83\x8C\x83\x72\x83\x85\x81\x5B"; // プレビュー
// The check item that lays the listing out as wide as a phone's browser (375 CSS pixels)
inline constexpr std::string_view phone_width_item = "\x83\x58\x83\x7D\x83\x7A\x95\x9D"; // スマホ幅

// What a screen reader is told of the auction's length, before its value
inline constexpr std::string_view auction_length_words = "\x83\x49\x81\x5B\x83\x4E\x83\x56\x83\x87\x83\x93\x8A\xFA\x8A\xD4"; // オークション期間

// Font faces
inline constexpr std::string_view gothic_face = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E"; // ＭＳ ゴシック
inline constexpr std::string_view pgothic_face = "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E"; // ＭＳ Ｐゴシック

// Output files
inline constexpr std::string_view text_file_name = "bdl_text.txt"; // bdl_text.txt
inline constexpr std::string_view html_file_name = "bdl_html.txt"; // bdl_html.txt
// clang-format on

}  // namespace bidloom::form
