#pragma once
// Execute's conversion of typed text into HTML lines.

#include <string>
#include <string_view>

#include "text/byte_buffer.hpp"

namespace bidloom::text {

// Every CR LF becomes "<BR>" CR LF, and a text that is not empty and does not end with CR LF gets
// one more "<BR>" CR LF. A lone CR or LF is an ordinary byte of its line.
std::string convert_line_breaks(std::string_view text);

// The same into a buffer whose growth is not initialised first: for very large texts.
void convert_line_breaks_into(std::string_view text, byte_buffer& result);

}  // namespace bidloom::text
