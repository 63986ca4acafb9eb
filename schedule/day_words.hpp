#pragma once
// The words of the schedule labels, in code page 932; the readable text stands beside each.

#include <string_view>

namespace bidloom::schedule {

// clang-format off
inline constexpr std::string_view month_word = "\x8C\x8E"; // 月
inline constexpr std::string_view day_open = "\x93\xFA\x28"; // 日(
inline constexpr std::string_view day_close = ")"; // )
inline constexpr std::string_view days_word = "\x93\xFA"; // 日
inline constexpr std::string_view weekday_names = "\x93\xFA\x8C\x8E\x89\xCE\x90\x85\x96\xD8\x8B\xE0\x93\x79"; // 日月火水木金土
// clang-format on

}  // namespace bidloom::schedule
