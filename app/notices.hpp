#pragma once
// The texts of the fatal-error notice and the stop notice (code page 932).

#include <filesystem>
#include <string>
#include <string_view>

namespace bidloom::app {

// The program file's base name followed by ".EXE".
std::string notice_caption(const std::filesystem::path& own_file);

// CR LF, "Bidloom [<line>行]:エラー[<number>]", then LF and the explanation where there is one.
std::string fatal_error_text(unsigned line, int error_number, std::string_view explanation);

// CR LF "中断しました", " Bidloom[<line>行] ", CR LF "任意のキーを押してください".
std::string stop_text(unsigned line);

}  // namespace bidloom::app
