#pragma once
// The inline-mark conversion: colour, bold and large-type marks become HTML tags.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "text/byte_buffer.hpp"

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

// The same conversion for callers that keep the text themselves, without copying it: `result`
// receives the result when it differs from the source, and is left empty when it does not (the
// result is then the source: the text, with a terminator appended when it held none).
struct marks_change {
    bool changed;
};
std::variant<marks_change, too_many_colours> convert_marks_into(std::string_view text,
                                                                byte_buffer& result);

// One line without its terminator; nothing when it opens more than five coloured spans.
std::optional<std::string> convert_line(std::string_view line, bool big_armed);

}  // namespace bidloom::text
