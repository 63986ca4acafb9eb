/*
 * Turns UTF-16 bytes into UTF-8 and finds the line and column of a position in either encoding.
 * The conversion stops at the first bad unit and returns its index, which place_of_utf16_unit
 * takes as it is. Both place functions feed one place_counter, character by character, so that a
 * text has the same places in either encoding.
 */
#include "cli/unicode_input.hpp"

namespace bidloom::cli {

namespace {

constexpr std::size_t none = std::string_view::npos;

// Needs index < bytes.size() / 2. The casts to unsigned char keep bytes from 0x80 up from turning
// negative: 2C 67 in little-endian order gives 0x2C | 0x67 << 8 = 0x672C.
char16_t unit_at(std::string_view bytes, bool little_endian, std::size_t index) {
    const auto first = static_cast<unsigned char>(bytes[index * 2]);
    const auto second = static_cast<unsigned char>(bytes[index * 2 + 1]);
    return little_endian ? static_cast<char16_t>(first | second << 8)
                         : static_cast<char16_t>(first << 8 | second);
}

bool is_high_surrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Counts lines and columns through a text, one character at a time.
class place_counter {
  public:
    void count(char32_t character, bool next_is_lf) {
        // A CR before an LF moves neither line nor column; the LF after it ends the line, so CR LF
        // counts once.
        if (character == U'\n' || (character == U'\r' && !next_is_lf)) {
            ++place_.line;
            place_.column = 1;
        } else if (character != U'\r') {
            ++place_.column;
        }
    }
    text::text_place place() const { return place_; }

  private:
    text::text_place place_{1, 1};
};

}  // namespace

std::size_t append_utf16_as_utf8(std::string_view bytes, bool little_endian,
                                 text::byte_buffer& out) {
    const std::size_t units = bytes.size() / 2;
    std::size_t used = out.size();
    // A unit gives at most three bytes, a surrogate pair four.
    out.resize(used + units * 3);
    // Taken after the resize, which may move the storage; nothing below grows the buffer again.
    char* base = out.data();
    auto put = [&](char32_t value) { base[used++] = static_cast<char>(value); };
    // The text before the fault stays in `out`, cut to the bytes written.
    auto fail = [&](std::size_t index) {
        out.resize(used);
        return index;
    };
    for (std::size_t i = 0; i < units; ++i) {
        char32_t value = unit_at(bytes, little_endian, i);
        if (is_low_surrogate(static_cast<char16_t>(value))) return fail(i);
        if (is_high_surrogate(static_cast<char16_t>(value))) {
            if (i + 1 >= units || !is_low_surrogate(unit_at(bytes, little_endian, i + 1))) {
                return fail(i);
            }
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            value = 0x10000 + ((value - 0xD800) << 10) +
                    (unit_at(bytes, little_endian, i + 1) - 0xDC00u);
            ++i;
        }
        if (value < 0x80) {
            put(value);
        } else if (value < 0x800) {
            put(0xC0 | value >> 6);
            put(0x80 | (value & 0x3F));
        } else if (value < 0x10000) {
            put(0xE0 | value >> 12);
            put(0x80 | (value >> 6 & 0x3F));
            put(0x80 | (value & 0x3F));
        } else {
            put(0xF0 | value >> 18);
            put(0x80 | (value >> 12 & 0x3F));
            put(0x80 | (value >> 6 & 0x3F));
            put(0x80 | (value & 0x3F));
        }
    }
    out.resize(used);
    // An odd last byte is reported only once every whole unit is converted: five bytes return 2.
    return bytes.size() % 2 != 0 ? units : none;
}

text::text_place place_of_utf8_byte(std::string_view utf8, std::size_t offset) {
    place_counter counter;
    for (std::size_t i = 0; i < offset && i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if ((byte & 0xC0) == 0x80) continue;  // within a character
        // The lead byte stands for its whole character, since the counter tells apart only CR, LF
        // and the rest.
        counter.count(byte, i + 1 < utf8.size() && utf8[i + 1] == '\n');
    }
    return counter.place();
}

text::text_place place_of_utf16_unit(std::string_view bytes, bool little_endian,
                                     std::size_t index) {
    place_counter counter;
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < index && i < units; ++i) {
        const char16_t unit = unit_at(bytes, little_endian, i);
        // A low surrogate without a high one before it still counts as a character.
        if (is_low_surrogate(unit) && i > 0 &&
            is_high_surrogate(unit_at(bytes, little_endian, i - 1))) {
            continue;  // the second half of a pair
        }
        counter.count(unit, i + 1 < units && unit_at(bytes, little_endian, i + 1) == u'\n');
    }
    return counter.place();
}

}  // namespace bidloom::cli
