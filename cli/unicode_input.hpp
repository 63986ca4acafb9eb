#pragma once
// Input in Unicode: a UTF-16 file as UTF-8, and the place of a fault in the input, with lines as
// the program reads them (a line ends at CR LF, at a lone CR and at a lone LF).

#include <cstddef>
#include <string_view>

#include "text/byte_buffer.hpp"
#include "text/utf8.hpp"

namespace bidloom::cli {

// Appends the UTF-8 text of `bytes`, UTF-16 without its byte-order mark, to `out`. Returns npos, or
// the index of the first unit that is no character: an unpaired surrogate, or a last byte that
// makes no unit (its index is then the number of whole units).
std::size_t append_utf16_as_utf8(std::string_view bytes, bool little_endian,
                                 text::byte_buffer& out);

// Line and column (in characters, from 1) of the byte at `offset` of UTF-8 text.
text::text_place place_of_utf8_byte(std::string_view utf8, std::size_t offset);

// Line and column of the unit at `index` of UTF-16 text; a surrogate pair is one character.
text::text_place place_of_utf16_unit(std::string_view bytes, bool little_endian, std::size_t index);

}  // namespace bidloom::cli
