#include "text/characters.hpp"

#include <cstdint>
#include <cstring>

#include "text/tags.hpp"

namespace bidloom::text {

namespace {

// Byte offset of character `position` (1-based), or text.size() when the text has fewer characters.
std::size_t byte_offset_of(std::string_view text, std::size_t position) {
    std::size_t offset = 0;
    for (std::size_t p = 1; p < position && offset < text.size(); ++p) {
        offset += character_length_at(text, offset);
    }
    return offset;
}

}  // namespace

std::size_t character_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t offset = 0; offset < text.size();
         offset += character_length_at(text, offset)) {
        ++count;
    }
    return count;
}

std::string_view character_at(std::string_view text, std::size_t position) {
    return characters_at(text, position, 1);
}

std::string_view characters_at(std::string_view text, std::size_t position, std::size_t count) {
    if (position == 0 || count == 0) return {};
    const std::size_t begin = byte_offset_of(text, position);
    std::size_t end = begin;
    for (std::size_t n = 0; n < count && end < text.size(); ++n) {
        end += character_length_at(text, end);
    }
    return text.substr(begin, end - begin);
}

std::size_t find_at_boundary(std::string_view text, std::string_view pattern,
                             std::size_t from_byte) {
    if (pattern.empty()) return from_byte <= text.size() ? from_byte : std::string_view::npos;
    const unsigned char first = static_cast<unsigned char>(pattern[0]);
    std::size_t offset = from_byte;
    while (offset + pattern.size() <= text.size()) {
        // Jump to the next byte equal to the pattern's first byte, then walk the characters up to
        // it: the walk stays on character starts, and only a start is tried.
        const void* hit = std::memchr(text.data() + offset, first, text.size() - offset);
        if (hit == nullptr) return std::string_view::npos;
        const std::size_t hit_offset =
            static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        while (offset < hit_offset) offset += character_length_at(text, offset);
        if (offset == hit_offset) {
            if (text.substr(offset, pattern.size()) == pattern) return offset;
            offset += character_length_at(text, offset);
        }
        // Otherwise the hit was the second byte of a character; `offset` is the next start.
    }
    return std::string_view::npos;
}

std::size_t find_characters(std::string_view text, std::string_view pattern, std::size_t from) {
    if (from == 0) from = 1;
    // Walk to `from` once, then count the characters up to the match.
    std::size_t offset = 0;
    std::size_t position = 1;
    while (position < from && offset < text.size()) {
        offset += character_length_at(text, offset);
        ++position;
    }
    if (position < from) return 0;  // `from` lies more than one past the last character
    const std::size_t match = find_at_boundary(text, pattern, offset);
    if (match == std::string_view::npos) return 0;
    while (offset < match) {
        offset += character_length_at(text, offset);
        ++position;
    }
    return position;
}

std::string_view without_leading_blanks(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        if (text[offset] == ' ') {
            offset += 1;
        } else if (text.substr(offset, 2) == text::full_width_blank) {
            offset += 2;
        } else {
            break;
        }
    }
    return text.substr(offset);
}

}  // namespace bidloom::text
