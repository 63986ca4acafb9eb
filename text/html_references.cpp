// The named character references of HTML, as browsers know them: the names with their ";", and the
// older names that also count without it. The table is made by scripts/generate-tables from the
// HTML standard's list (the same table that Python's html.entities.html5 holds); sorted by name,
// byte by byte.

#include "text/html_references.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace bidloom::text {

namespace {

struct named_reference {
    std::string_view name;
    char32_t first;
    char32_t second;  // 0: one character
};

#include "html_references_table.inc"

}  // namespace

std::optional<named_match> match_named_reference(std::string_view text) {
    // The longest name that the text starts with; names are letters and digits, some with ";".
    std::size_t longest = 0;
    while (longest < text.size() && longest < 32 &&
           ((text[longest] >= 'a' && text[longest] <= 'z') ||
            (text[longest] >= 'A' && text[longest] <= 'Z') ||
            (text[longest] >= '0' && text[longest] <= '9'))) {
        ++longest;
    }
    if (longest < text.size() && text[longest] == ';') ++longest;
    for (std::size_t length = longest; length > 0; --length) {
        const std::string_view candidate = text.substr(0, length);
        const auto* found = std::lower_bound(
            references.begin(), references.end(), candidate,
            [](const named_reference& r, std::string_view name) { return r.name < name; });
        if (found != references.end() && found->name == candidate) {
            return named_match{length, found->first, found->second};
        }
    }
    return std::nullopt;
}

namespace {

constexpr char32_t replacement_character = 0xFFFD;

constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool is_alnum(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// What a numeric reference to the C1 controls names: the characters of windows-1252 at those
// places, where it has one.
constexpr std::array<char32_t, 32> c1_characters{
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

}  // namespace

std::optional<html_reference> read_reference(std::string_view html, std::size_t at,
                                             bool in_attribute) {
    std::size_t p = at + 1;
    if (p < html.size() && html[p] == '#') {
        ++p;
        const bool hex = p < html.size() && (html[p] == 'x' || html[p] == 'X');
        if (hex) ++p;
        const std::size_t digits = p;
        char32_t value = 0;
        while (p < html.size()) {
            const int digit = hex ? hex_value(html[p]) : (is_digit(html[p]) ? html[p] - '0' : -1);
            if (digit < 0) break;
            value = std::min<char32_t>(value * (hex ? 16 : 10) + static_cast<char32_t>(digit),
                                       0x110000);
            ++p;
        }
        if (p == digits) return std::nullopt;  // "&#" or "&#x" without digits stays as it is
        const bool ended = p < html.size() && html[p] == ';';
        if (ended) ++p;
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            value = replacement_character;
        } else if (value >= 0x80 && value <= 0x9F) {
            value = c1_characters[value - 0x80];
        }
        return html_reference{p - at, value, 0, ended};
    }
    const std::optional<named_match> match = match_named_reference(html.substr(p));
    if (!match) return std::nullopt;
    const std::size_t end = p + match->length;
    const bool ended = html[end - 1] == ';';
    // In an attribute value a name without ";" before "=" or a letter or digit is left as text,
    // for the sake of URLs that carry "&copy=1".
    if (in_attribute && !ended && end < html.size() && (html[end] == '=' || is_alnum(html[end]))) {
        return std::nullopt;
    }
    return html_reference{end - at, match->first, match->second, ended};
}

}  // namespace bidloom::text
