#pragma once
// The texts of the fatal-error notice and the stop notice (code page 932).

#include <string>
#include <string_view>

namespace bidloom::form {

// The words of the notices, in code page 932.
// clang-format off
inline constexpr std::string_view notice_caption_suffix = ".EXE"; // .EXE
inline constexpr std::string_view main_source_unit = "Bidloom"; // Bidloom
inline constexpr std::string_view line_word = "\x8D\x73"; // 行
inline constexpr std::string_view error_word = "\x83\x47\x83\x89\x81\x5B"; // エラー
inline constexpr std::string_view stopped = "\x92\x86\x92\x66\x82\xB5\x82\xDC\x82\xB5\x82\xBD"; // 中断しました
inline constexpr std::string_view press_any_key = "\x94\x43\x88\xD3\x82\xCC\x83\x4C\x81\x5B\x82\xF0\x89\x9F\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2"; // 任意のキーを押してください
// clang-format on

// The program file's base name (code page 932) followed by ".EXE".
std::string notice_caption(std::string_view base_name);

// CR LF, "Bidloom [<line>行]:エラー[<number>]", then LF and the explanation where there is one.
std::string fatal_error_text(unsigned line, int error_number, std::string_view explanation);

// CR LF "中断しました", " Bidloom[<line>行] ", CR LF "任意のキーを押してください".
std::string stop_text(unsigned line);

}  // namespace bidloom::form
