// Code page 932 through glibc's iconv "CP932", whose tables agree with Windows for every code that
// round-trips but five single bytes that iconv does not know, added here both ways; the tests hold
// both platforms to one table made from the Windows conversion. Its encoder also accepts a few
// look-alikes one way (U+301C WAVE DASH as 81 60, U+00A5 as 5C, ...), which Windows, asked for no
// best-fit mapping, refuses; those count as characters that code page 932 cannot hold. Both
// directions go through tables built once from iconv.

#include <iconv.h>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/codepage/codepage.hpp"

#include "text/utf8.hpp"

namespace bidloom::platform {

namespace {

constexpr char16_t no_character = 0xFFFF;
constexpr std::uint16_t no_code = 0xFFFF;  // FF is no lead byte, so no code page 932 code is FFFF
// What Windows gives for a lone lead byte, and for a lead byte whose pair is no code (both bytes).
constexpr char16_t replacement = 0x30FB;  // ・

bool is_lead(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// A byte that can stand second in a code. A lead byte before any other byte (a CR, a tab, a blank)
// is a lone lead byte, and that byte stays a character of its own: a stray lead byte at a line's
// end must not take the line break with it.
bool is_second_byte(unsigned char byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

struct tables {
    std::array<char16_t, 256> single{};
    std::vector<char16_t> pair = std::vector<char16_t>(std::size_t{256} * 256, no_character);
    std::vector<std::uint16_t> code = std::vector<std::uint16_t>(0x10000, no_code);

    tables() {
        iconv_t decoder = iconv_open("UTF-16LE", "CP932");
        iconv_t encoder = iconv_open("CP932", "UTF-16LE");
        // iconv_open reports a failure as (iconv_t)-1.
        if (decoder == reinterpret_cast<iconv_t>(-1) ||  // NOLINT(performance-no-int-to-ptr)
            encoder == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
            throw std::runtime_error("iconv has no CP932 conversion");
        }
        auto decode = [&](const unsigned char* bytes, std::size_t length) -> char16_t {
            char in[2] = {static_cast<char>(bytes[0]),
                          static_cast<char>(length > 1 ? bytes[1] : 0)};
            char out[8];
            char* in_p = in;
            char* out_p = out;
            std::size_t in_left = length;
            std::size_t out_left = sizeof out;
            iconv(decoder, nullptr, nullptr, nullptr, nullptr);
            if (iconv(decoder, &in_p, &in_left, &out_p, &out_left) ==
                    static_cast<std::size_t>(-1) ||
                in_left != 0 || sizeof out - out_left != 2) {
                return no_character;
            }
            return static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                         static_cast<unsigned char>(out[1]) << 8);
        };
        auto encode = [&](char16_t unit) -> std::uint16_t {
            char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
            unsigned char out[4];
            char* in_p = in;
            char* out_p = reinterpret_cast<char*>(out);
            std::size_t in_left = 2;
            std::size_t out_left = sizeof out;
            iconv(encoder, nullptr, nullptr, nullptr, nullptr);
            if (iconv(encoder, &in_p, &in_left, &out_p, &out_left) ==
                static_cast<std::size_t>(-1)) {
                return no_code;
            }
            const std::size_t written = sizeof out - out_left;
            if (written == 1) return out[0];
            if (written == 2) return static_cast<std::uint16_t>(out[0] << 8 | out[1]);
            return no_code;
        };
        auto learn = [&](std::uint16_t value, char16_t unit) {
            if (code[unit] == no_code) {
                code[unit] = value;
            } else if (code[unit] != value) {
                // A duplicate code (such as 87 90 and 81 E0 for U+2252): the encoder knows which
                // one Windows writes.
                code[unit] = encode(unit);
            }
        };
        for (int byte = 0; byte < 256; ++byte) {
            const unsigned char b = static_cast<unsigned char>(byte);
            single[b] = is_lead(b) ? no_character : decode(&b, 1);
            if (single[b] != no_character) learn(b, single[b]);
        }
        // Single bytes that Windows maps, both ways, although iconv does not.
        constexpr std::pair<unsigned char, char16_t> windows_only[] = {
            {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}};
        for (const auto& [byte, unit] : windows_only) {
            single[byte] = unit;
            learn(byte, unit);
        }
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (!is_lead(static_cast<unsigned char>(lead))) continue;
            for (unsigned trail = 0; trail < 256; ++trail) {
                const unsigned char bytes[2] = {static_cast<unsigned char>(lead),
                                                static_cast<unsigned char>(trail)};
                const char16_t unit = decode(bytes, 2);
                pair[lead * 256 + trail] = unit;
                if (unit != no_character)
                    learn(static_cast<std::uint16_t>(lead << 8 | trail), unit);
            }
        }
        iconv_close(decoder);
        iconv_close(encoder);
    }
};

const tables& the_tables() {
    static const std::unique_ptr<tables> built = std::make_unique<tables>();
    return *built;
}

void append_code(std::string& out, std::uint16_t code) {
    if (code > 0xFF) out.push_back(static_cast<char>(code >> 8));
    out.push_back(static_cast<char>(code & 0xFF));
}

bool is_high_surrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Converts until the first character that code page 932 cannot hold; returns its index, or npos.
std::size_t convert_held(std::u16string_view text, std::string& out) {
    const tables& t = the_tables();
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint16_t code = t.code[text[i]];
        if (code == no_code || is_high_surrogate(text[i]) || is_low_surrogate(text[i])) return i;
        append_code(out, code);
    }
    return std::u16string_view::npos;
}

}  // namespace

std::u16string cp932_to_utf16(std::string_view bytes) {
    const tables& t = the_tables();
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (!is_lead(b)) {
            out.push_back(t.single[b]);
        } else if (i + 1 < bytes.size() &&
                   t.pair[b * 256u + static_cast<unsigned char>(bytes[i + 1])] != no_character) {
            out.push_back(t.pair[b * 256u + static_cast<unsigned char>(bytes[i + 1])]);
            ++i;
        } else {
            out.push_back(replacement);
            if (i + 1 < bytes.size() && is_second_byte(static_cast<unsigned char>(bytes[i + 1])))
                ++i;
        }
    }
    return out;
}

std::optional<std::string> utf16_to_cp932_exact(std::u16string_view text, std::size_t* bad_index) {
    std::string out;
    const std::size_t bad = convert_held(text, out);
    if (bad == std::u16string_view::npos) return out;
    if (bad_index != nullptr) *bad_index = bad;
    return std::nullopt;
}

std::string cp932_to_console(std::string_view bytes) {
    return text::utf16_to_utf8(cp932_to_utf16(bytes));
}

}  // namespace bidloom::platform
