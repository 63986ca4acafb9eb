#pragma once
// The text of the parsed HTML: the listing's own code page 932 bytes, with a character that a
// reference names (or a NUL turned into U+FFFD) written as a 0 byte and its code point in three
// bytes. A browser drops the listing's own NUL bytes from the text, so a 0 byte never stands for
// itself there; a second byte of a character is read with its lead byte before any 0 is looked at.

#include <cstddef>
#include <string>
#include <string_view>

#include "text/characters.hpp"

namespace bidloom::text {

constexpr char html_code_point_mark = '\0';

inline void append_code_point(std::string& text, char32_t c) {
    text += html_code_point_mark;
    text += static_cast<char>((c >> 16) & 0xFF);
    text += static_cast<char>((c >> 8) & 0xFF);
    text += static_cast<char>(c & 0xFF);
}

// One character of such a text: a code point from a reference, or the bytes of a character of code
// page 932.
struct html_character {
    std::size_t length;  // in the text
    char32_t code;       // not 0: from a reference; then `bytes` is empty
    std::string_view bytes;
};

inline html_character html_character_at(std::string_view text, std::size_t at) {
    if (text[at] == html_code_point_mark && at + 3 < text.size()) {
        const auto byte = [&](std::size_t k) {
            return static_cast<char32_t>(static_cast<unsigned char>(text[at + k]));
        };
        return {4, byte(1) << 16 | byte(2) << 8 | byte(3), {}};
    }
    const std::size_t length = character_length_at(text, at);
    return {length, 0, text.substr(at, length)};
}

}  // namespace bidloom::text
