// The one rule by which Unicode becomes the program's code page 932 bytes, on every platform.

#include <algorithm>
#include <array>
#include <string>

#include "platform/codepage/codepage.hpp"

namespace bidloom::platform {
namespace {

struct look_alike {
    char32_t character;
    std::string_view code;
};

// The usual one-way fallbacks of the well-kept converters (glibc's CP932, ICU's windows-31j,
// Python's cp932), with ¥ as the full-width ￥, which no clipboard turns into a backslash.
constexpr std::array<look_alike, 10> look_alikes{{
    {U'\u00A2', "\x81\x91"},  // ¢ as ￠
    {U'\u00A3', "\x81\x92"},  // £ as ￡
    {U'\u00A5', "\x81\x8F"},  // ¥ as ￥
    {U'\u00A6', "\xFA\x55"},  // ¦ as ￤
    {U'\u00AC', "\x81\xCA"},  // ¬ as ￢
    {U'\u2014', "\x81\x5C"},  // — as ―
    {U'\u2016', "\x81\x61"},  // ‖ as ∥
    {U'\u203E', "\x81\x50"},  // ‾ as ￣
    {U'\u2212', "\x81\x7C"},  // − as －
    {U'\u301C', "\x81\x60"},  // 〜 as ～
}};

bool is_high_surrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The character that starts at `at`, and how many units it takes.
std::pair<char32_t, std::size_t> character_at(std::u16string_view text, std::size_t at) {
    const char16_t unit = text[at];
    if (is_high_surrogate(unit) && at + 1 < text.size() && is_low_surrogate(text[at + 1])) {
        const char32_t high = unit - 0xD800u;
        const char32_t low = text[at + 1] - 0xDC00u;
        return {0x10000 + (high << 10) + low, 2};
    }
    if (is_high_surrogate(unit) || is_low_surrogate(unit)) return {U'\uFFFD', 1};
    return {unit, 1};
}

void append_character(std::string& out, std::u16string_view text, std::size_t at,
                      std::size_t length, char32_t character) {
    if (auto held = utf16_to_cp932_exact(text.substr(at, length))) {
        out += *held;
    } else if (const std::string_view code = look_alike_code(character); !code.empty()) {
        out += code;
    } else {
        out += "&#";
        out += std::to_string(static_cast<unsigned long>(character));
        out += ';';
    }
}

}  // namespace

std::string_view look_alike_code(char32_t character) {
    const auto found =
        std::find_if(look_alikes.begin(), look_alikes.end(),
                     [&](const look_alike& entry) { return entry.character == character; });
    return found == look_alikes.end() ? std::string_view{} : found->code;
}

std::string utf16_to_cp932(std::u16string_view text) {
    // Whole blocks at a time while every character is held; a block that holds one that is not
    // goes character by character, so that the work stays linear however many there are.
    constexpr std::size_t block = 4096;
    std::string out;
    out.reserve(text.size() * 2);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = std::min(text.size(), start + block);
        if (end < text.size() && is_high_surrogate(text[end - 1])) ++end;
        const std::u16string_view piece = text.substr(start, end - start);
        if (auto held = utf16_to_cp932_exact(piece)) {
            out += *held;
        } else {
            for (std::size_t at = start; at < end;) {
                const auto [character, length] = character_at(text, at);
                append_character(out, text, at, length, character);
                at += length;
            }
        }
        start = end;
    }
    return out;
}

}  // namespace bidloom::platform
