#pragma once
// Execute's conversion of typed text into HTML lines.

#include <string>
#include <string_view>

namespace bidloom::text {

// Every CR LF becomes "<BR>" CR LF, and a text that is not empty and does not end with CR LF gets
// one more "<BR>" CR LF. A lone CR or LF is an ordinary byte of its line.
std::string convert_line_breaks(std::string_view text);

}  // namespace bidloom::text
