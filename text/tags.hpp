#pragma once
// The marks that 変換 reads and the tags it writes, and the line terminator of Execute, in code
// page 932. Every text is exact to the byte; the readable text stands beside each.

#include <string_view>

namespace bidloom::text {

// Line terminator and tags
// clang-format off
inline constexpr std::string_view line_terminator = "\x3C\x42\x52\x3E\x0D\x0A"; // <BR>\r\n
inline constexpr std::string_view colour_tag_open = "<FONT COLOR=\""; // <FONT COLOR="
inline constexpr std::string_view colour_tag_close = "\">"; // ">
inline constexpr std::string_view colour_end_tag = "</FONT>"; // </FONT>
inline constexpr std::string_view bold_tag = "<B>"; // <B>
inline constexpr std::string_view bold_end_tag = "</B>"; // </B>
inline constexpr std::string_view big_tag = "<BIG>"; // <BIG>
inline constexpr std::string_view big_end_tag = "</BIG>"; // </BIG>

// Inline marks
inline constexpr std::string_view colour_mark = "\x81\x6D"; // ［
inline constexpr std::string_view colour_end_mark = "\x81\x6E"; // ］
inline constexpr std::string_view bold_mark = "\x81\x94"; // ＃
inline constexpr std::string_view big_mark = "\x81\x7B"; // ＋
inline constexpr std::string_view full_width_blank = "\x81\x40"; // 　
inline constexpr std::string_view colour_names = "\x90\xC2\x90\xD4\x93\x8D\x97\xCE\x90\x85\x89\xA9"; // 青赤桃緑水黄
inline constexpr std::string_view colour_codes = "#0000FF#FF0000#FF00FF#228B22#3399FF#B8860B"; // #0000FF#FF0000#FF00FF#228B22#3399FF#B8860B
// clang-format on

}  // namespace bidloom::text
