#pragma once
// Characters of code page 932 byte strings: a byte 0x81-0x9F or 0xE0-0xFC leads and forms one
// character with the byte after it, whatever that byte is; every other byte is a character by
// itself, and so is a lead byte in the last place. The ranges are fixed, whatever the machine's
// code page. Character positions count from 1.

#include <cstddef>
#include <string_view>

namespace bidloom::text {

constexpr bool is_lead_byte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Length in bytes (1 or 2) of the character that starts at `byte_index`, which must lie inside
// `text`.
constexpr std::size_t character_length_at(std::string_view text, std::size_t byte_index) {
    return is_lead_byte(static_cast<unsigned char>(text[byte_index])) &&
                   byte_index + 1 < text.size()
               ? 2
               : 1;
}

std::size_t character_count(std::string_view text);

// The character at `position`; empty beyond the end (and for position 0).
std::string_view character_at(std::string_view text, std::size_t position);

// Up to `count` characters from `position`, cut at the end of the text.
std::string_view characters_at(std::string_view text, std::size_t position, std::size_t count);

// Character position of the first match of `pattern` at or after character position `from`, trying
// only character boundaries and comparing bytes exactly; 0 when there is none. An empty pattern
// matches at `from` while `from` is at most one past the last character. A `from` of 0 counts as 1.
std::size_t find_characters(std::string_view text, std::string_view pattern, std::size_t from = 1);

// Byte offset of the first match of `pattern` at a character boundary at or after `from_byte`,
// which must be a character start; npos when there is none.
std::size_t find_at_boundary(std::string_view text, std::string_view pattern,
                             std::size_t from_byte = 0);

// The text without its leading half-width (20) and full-width (81 40) blanks; tabs stay.
std::string_view without_leading_blanks(std::string_view text);

}  // namespace bidloom::text
