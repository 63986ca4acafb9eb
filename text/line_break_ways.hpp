#pragma once
// Internal to Execute's conversion: the ways this build has of converting whole lines, so that
// each can be compared with the others.

#include <cstddef>
#include <string>
#include <string_view>

namespace bidloom::text::detail {

// 1 to 3: the baseline, then AVX2 and AVX-512 where they are built and the processor has them.
std::size_t line_break_ways();

// convert_line_breaks, its lines converted in way `way` (0 to line_break_ways() - 1).
std::string convert_line_breaks_by(std::size_t way, std::string_view text);

}  // namespace bidloom::text::detail
