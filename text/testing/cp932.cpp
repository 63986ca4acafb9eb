/*
 * Turns readable UTF-8 test texts into the bytes they stand for, and bytes back into readable
 * text, both through one marker table. A shared scanner cuts the input at markers and \xNN
 * escapes, puts their bytes in raw, and hands the text between to a writer that converts it to
 * code page 932 or only checks it as UTF-8. Text a writer cannot take throws
 * std::invalid_argument; on the way back, bytes without a faithful character become escapes or,
 * for a whole text, no result.
 */
#include "text/testing/cp932.hpp"

#include <array>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "platform/codepage/codepage.hpp"
#include "text/characters.hpp"
#include "text/utf8.hpp"

namespace bidloom::testing {

namespace {

// Read in both directions, so each marker and each byte may stand here only once.
constexpr std::array<std::pair<std::string_view, char>, 5> markers{{
    {"\xE2\x8F\x8E", '\r'},    // ⏎
    {"\xE2\x90\x8A", '\n'},    // ␊
    {"\xE2\x86\x92", '\t'},    // →
    {"\xE2\x90\x80", '\0'},    // ␀
    {"\xE2\x90\x9A", '\x1A'},  // ␚
}};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void append_plain(std::string& out, std::string_view utf8) {
    // Adjacent markers such as ⏎␊ leave an empty stretch between them.
    if (utf8.empty()) return;
    const auto units = text::utf8_to_utf16(utf8);
    if (!units) throw std::invalid_argument("test text is no UTF-8: " + std::string(utf8));
    const auto bytes = platform::utf16_to_cp932_exact(*units);
    if (!bytes) throw std::invalid_argument("code page 932 cannot hold: " + std::string(utf8));
    out += *bytes;
}

// The readable notation's invisible bytes, and the plain text between them as `write_plain` writes
// it.
template <typename Plain>
std::string with_markers(std::string_view readable_text, Plain write_plain) {
    std::string out;
    std::size_t plain_from = 0;
    std::size_t i = 0;
    while (i < readable_text.size()) {
        const std::string_view rest = readable_text.substr(i);
        std::size_t taken = 0;
        char byte = 0;
        for (const auto& [marker, value] : markers) {
            if (rest.starts_with(marker)) {
                taken = marker.size();
                byte = value;
            }
        }
        // An escape needs both hex digits: \x8A gives 8 * 16 + 10 = 138, while \x8 followed by
        // another letter stays plain text.
        if (taken == 0 && rest.size() >= 4 && rest[0] == '\\' && rest[1] == 'x' &&
            hex_digit(rest[2]) >= 0 && hex_digit(rest[3]) >= 0) {
            taken = 4;
            byte = static_cast<char>(hex_digit(rest[2]) * 16 + hex_digit(rest[3]));
        }
        if (taken == 0) {
            // Moving on by single bytes is enough: every marker starts with E2, a lead byte, which
            // never occurs inside another UTF-8 character.
            ++i;
            continue;
        }
        write_plain(out, readable_text.substr(plain_from, i - plain_from));
        out.push_back(byte);
        i += taken;
        plain_from = i;
    }
    // The text after the last marker, or the whole input where there was none.
    write_plain(out, readable_text.substr(plain_from));
    return out;
}

}  // namespace

std::string cp932(std::string_view readable_text) {
    return with_markers(readable_text, append_plain);
}

std::string utf8(std::string_view readable_text) {
    // The converted units are dropped; the conversion only proves the stretch well-formed. Bytes
    // from \xNN skip this check, so the result itself can be malformed UTF-8 on purpose.
    return with_markers(readable_text, [](std::string& out, std::string_view plain) {
        if (!text::utf8_to_utf16(plain))
            throw std::invalid_argument("test text is no UTF-8: " + std::string(plain));
        out += plain;
    });
}

std::string utf16_bytes(std::u16string_view units, bool little_endian, bool with_mark) {
    std::string bytes;
    if (with_mark) bytes = little_endian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t unit : units) {
        // U+3042 splits into 30 and 42, and comes out as 42 30 in little-endian order.
        const auto high = static_cast<char>(unit >> 8);
        const auto low = static_cast<char>(unit & 0xFF);
        bytes += little_endian ? low : high;
        bytes += little_endian ? high : low;
    }
    return bytes;
}

std::string readable(std::string_view bytes) {
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        bool marked = false;
        for (const auto& [marker, value] : markers) {
            if (static_cast<char>(b) == value) {
                out += marker;
                marked = true;
            }
        }
        const std::size_t length = text::character_length_at(bytes, i);
        if (!marked) {
            const auto exact = platform::cp932_to_utf16(bytes.substr(i, length));
            // The round trip turns down bytes that decode to a substitute or that share their
            // character with another code, since the readable form would then hide which bytes
            // were there.
            const bool held = !exact.empty() && exact.size() == 1 &&
                              platform::utf16_to_cp932(exact) == bytes.substr(i, length) &&
                              b >= 0x20 && b != 0x7F;
            // A backslash is written as \x5C, so that a literal \x41 in the bytes is not read back
            // as an escape for A.
            if (held && b != '\\') {
                out += text::utf16_to_utf8(exact);
            } else {
                for (std::size_t k = 0; k < length; ++k) {
                    char hex[5];
                    // Four characters and the closing NUL fill the buffer; the unsigned cast keeps
                    // 0x83 from being sign-extended to more digits.
                    std::snprintf(hex, sizeof hex, "\\x%02X",
                                  static_cast<unsigned char>(bytes[i + k]));
                    out += hex;
                }
            }
        }
        i += marked ? 1 : length;
    }
    return out;
}

std::optional<std::string> as_utf8(std::string_view bytes) {
    const std::u16string units = platform::cp932_to_utf16(bytes);
    const auto back = platform::utf16_to_cp932_exact(units);
    // Comparing the bytes also catches input that decodes without complaint but encodes
    // differently.
    if (!back || *back != bytes) return std::nullopt;
    return text::utf16_to_utf8(units);
}

std::string repeat(std::string_view part, std::size_t n) {
    std::string out;
    out.reserve(part.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += part;
    return out;
}

std::string without_spaces(std::string_view readable_text) {
    std::string out;
    for (const char c : readable_text) {
        // Drops only the ASCII blank; full-width blanks, tabs and line breaks stay.
        if (c != ' ') out += c;
    }
    return out;
}

}  // namespace bidloom::testing
