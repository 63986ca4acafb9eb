#pragma once
// The marks that 変換 reads and the tags it writes in code page 932, as the mark table holds them,
// and the line terminator of Execute.

#include <string_view>

#include "text/mark_table.hpp"

namespace bidloom::text {

// Line terminator
// clang-format off
inline constexpr std::string_view line_terminator = "\x3C\x42\x52\x3E\x0D\x0A"; // <BR>\r\n
// clang-format on

// Tags
inline constexpr std::string_view colour_tag_open = mark_of(mark_role::colour_open).tag;
inline constexpr std::string_view colour_end_tag = mark_of(mark_role::colour_open).end_tag;
inline constexpr std::string_view bold_tag = mark_of(mark_role::bold).tag;
inline constexpr std::string_view bold_end_tag = mark_of(mark_role::bold).end_tag;
inline constexpr std::string_view big_tag = mark_of(mark_role::big).tag;
inline constexpr std::string_view big_end_tag = mark_of(mark_role::big).end_tag;

// Inline marks, in code page 932
inline constexpr std::string_view colour_mark = mark_of(mark_role::colour_open).cp932;
inline constexpr std::string_view colour_end_mark = mark_of(mark_role::colour_close).cp932;
inline constexpr std::string_view bold_mark = mark_of(mark_role::bold).cp932;
inline constexpr std::string_view big_mark = mark_of(mark_role::big).cp932;
inline constexpr std::string_view full_width_blank = mark_of(mark_role::blank).cp932;

}  // namespace bidloom::text
