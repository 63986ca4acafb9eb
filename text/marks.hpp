#pragma once
// The inline-mark conversion: colour, bold and large-type marks become HTML tags.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace bidloom::text {

// `source` is the text as converted: the input, with a line terminator appended when it held none.
struct converted_marks {
    std::string source;
    std::string result;
};

// A line opened more than five coloured spans; line numbers count from 1.
struct too_many_colours {
    std::size_t line_number;
};

using marks_outcome = std::variant<converted_marks, too_many_colours>;

marks_outcome convert_marks(std::string_view text);

// One line without its terminator; nothing when it opens more than five coloured spans.
std::optional<std::string> convert_line(std::string_view line, bool big_armed);

}  // namespace bidloom::text
