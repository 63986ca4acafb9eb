#pragma once
// The lines of a listing file by the line rules of text::file_lines (which is this with CR LF),
// written straight into a buffer: runs between line ends are copied whole.

#include <cstddef>
#include <string_view>

#include "text/byte_buffer.hpp"

namespace bidloom::text {

// Appends to `out` the lines that file_lines(bytes) gives, each followed by `line_end` where
// file_lines writes CR LF: with CR LF the very text of file_lines, with "<BR>" CR LF that text
// after Execute. False, and nothing appended, where file_lines gives nothing.
bool append_file_lines(std::string_view bytes, std::string_view line_end, byte_buffer& out);

// The offset of the first CR, LF or NUL at or after `from`; bytes.size() when there is none.
std::size_t find_line_rule_byte(std::string_view bytes, std::size_t from);

}  // namespace bidloom::text
