/*
 * Turns the text of a colour into a number 0xRRGGBB, in two ways. legacy_colour is lenient: after
 * the exact forms and the names it forces whatever is left into hexadecimal digits, and
 * legacy_colour_unknown tells, after the same decoding and trimming, whether other characters were
 * among them. css_colour is strict and refuses what it cannot read; it passes functions on to
 * colour_function, which has read_arguments split the numbers. Both ways take characters from
 * html_character_at and names from css_colour_name, and no state is kept between calls.
 */
#include "text/html_colours.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "text/html_text.hpp"

namespace bidloom::text {

namespace {

// Gives -1 for anything but a hexadecimal digit, so callers test for >= 0 before they use the
// value.
constexpr int hex_value(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

constexpr char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The value as a browser decodes it, one code per character: a character of code page 932 of two
// bytes as its two bytes (which is enough here: it is neither a hexadecimal digit nor ASCII), the
// full-width blank as U+3000.
std::u32string codes_of(std::string_view value) {
    std::u32string out;
    for (std::size_t at = 0; at < value.size();) {
        const html_character c = html_character_at(value, at);
        at += c.length;
        if (c.code != 0) {
            out += c.code;
        } else if (c.bytes.size() == 2) {
            // The bytes go through unsigned char first: a lead byte of 0x80 or more would be
            // negative in a signed char and spoil the upper bits.
            const auto code = static_cast<char32_t>(static_cast<unsigned char>(c.bytes[0]) << 8 |
                                                    static_cast<unsigned char>(c.bytes[1]));
            out += code == 0x8140 ? U'\x3000' : code;
        } else {
            out += static_cast<char32_t>(static_cast<unsigned char>(c.bytes[0]));
        }
    }
    return out;
}

// What a browser strips from both ends of a colour value: the ASCII blanks with the vertical tab,
// and the Unicode spaces, the full-width blank among them.
bool is_colour_blank(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == ' ' || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x205F || c == 0x3000;
}

// The result points into the caller's string, which has to outlive it.
std::u32string_view trimmed(std::u32string_view value) {
    while (!value.empty() && is_colour_blank(value.front())) value.remove_prefix(1);
    while (!value.empty() && is_colour_blank(value.back())) value.remove_suffix(1);
    return value;
}

std::optional<std::uint32_t> colour_by_name(std::u32string_view value) {
    std::string name;
    for (const char32_t c : value) {
        // The size is tested before the append, so up to 25 characters get through; the longest
        // CSS name has 20. Codes from 0x80 up are refused before the cast to char would cut them.
        if (c >= 0x80 || name.size() > 24) return std::nullopt;
        name += static_cast<char>(c);
    }
    return css_colour_name(name);
}

// Only the value is lowered, so the word has to be given in lower case.
bool is_word(std::u32string_view value, std::string_view word) {
    if (value.size() != word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        if (value[k] >= 0x80 || lower(static_cast<char>(value[k])) != word[k]) return false;
    }
    return true;
}

bool all_hex(std::u32string_view digits) {
    return std::all_of(digits.begin(), digits.end(), [](char32_t c) { return hex_value(c) >= 0; });
}

}  // namespace

// Gives no colour only for an empty text and for "transparent"; anything else ends as some colour.
// Blanks alone are not empty here: unless a name matches, they are padded to "000", which is
// black.
std::optional<std::uint32_t> legacy_colour(std::string_view text) {
    const std::u32string codes = codes_of(text);
    if (codes.empty()) return std::nullopt;
    const std::u32string_view value = trimmed(codes);
    if (is_word(value, "transparent")) return std::nullopt;
    if ((value.size() == 4 || value.size() == 7) && value[0] == '#' && all_hex(value.substr(1))) {
        std::uint32_t rgb = 0;
        for (const char32_t c : value.substr(1)) {
            const auto digit = static_cast<std::uint32_t>(hex_value(c));
            // With three digits each one is doubled, as 17 * 0xF = 0xFF, so "#F80" gives 0xFF8800;
            // six digits are simply strung together.
            rgb = value.size() == 4 ? rgb << 8 | digit * 17 : rgb << 4 | digit;
        }
        return rgb;
    }
    if (const auto named = colour_by_name(value)) return named;

    // From here any text becomes digits. "chucknorris" turns into "c00c0000000", is padded to
    // twelve digits, splits into "c00c", "0000" and "0000", and the first two digits of each give
    // 0xC00000.
    std::string digits;
    for (const char32_t c : value) {
        if (c > 0xFFFF) {
            // Such a character takes two units in UTF-16, so it counts as two digits and shifts
            // the split into thirds accordingly.
            digits += "00";
        } else {
            digits += hex_value(c) >= 0 ? static_cast<char>(c) : '0';
        }
        if (digits.size() >= 129) break;
    }
    // The cut comes before the "#" is removed, so the "#" counts towards the 128. The loop above
    // may have stopped at 129 or 130 digits.
    if (digits.size() > 128) digits.resize(128);
    // The "#" was itself turned into a "0" above; that digit is what goes.
    if (!digits.empty() && !value.empty() && value[0] == '#') digits.erase(0, 1);
    while (digits.empty() || digits.size() % 3 != 0) digits += '0';
    std::size_t part = digits.size() / 3;
    std::array<std::string_view, 3> parts{};
    for (std::size_t k = 0; k < 3; ++k) parts[k] = std::string_view(digits).substr(k * part, part);
    // Of long parts only the last eight digits count, so the front is dropped before leading zeros
    // are looked at.
    if (part > 8) {
        for (auto& p : parts) p.remove_prefix(part - 8);
        part = 8;
    }
    // Zeros go only while all three parts start with one, which keeps the parts equally long and
    // in proportion: "#000100020003" has the parts "0001", "0002", "0003" and gives 0x010203
    // instead of black.
    while (part > 2 && parts[0][0] == '0' && parts[1][0] == '0' && parts[2][0] == '0') {
        for (auto& p : parts) p.remove_prefix(1);
        --part;
    }
    std::uint32_t rgb = 0;
    for (auto& p : parts) {
        std::uint32_t component = 0;
        // A part may be a single digit, which is not doubled: "abc" without "#" gives 0x0A0B0C,
        // where "#abc" gives 0xAABBCC.
        for (const char c : p.substr(0, 2)) {
            component = component << 4 |
                        static_cast<std::uint32_t>(hex_value(static_cast<unsigned char>(c)));
        }
        rgb = rgb << 8 | component;
    }
    return rgb;
}

// True for a value that is neither empty, "transparent", a known name nor purely hexadecimal after
// an optional "#". legacy_colour still gives a colour for it. A wrong number of digits alone does
// not count as unknown.
bool legacy_colour_unknown(std::string_view text) {
    const std::u32string codes = codes_of(text);
    const std::u32string_view value = trimmed(codes);
    if (value.empty() || is_word(value, "transparent") || colour_by_name(value)) return false;
    return !all_hex(value.substr(value[0] == '#' ? 1 : 0));
}

namespace {

// The parts of a CSS colour function's arguments: numbers, with "%" or a unit after them.
struct css_number {
    double value;
    std::string unit;  // "", "%", "deg" ...
};

// Commas and blanks separate alike, so "1,2,3" and "1 2 3" read the same. On false, numbers may
// already hold the arguments read before the failure.
bool read_arguments(std::string_view text, std::vector<css_number>& numbers, bool& slash) {
    std::size_t at = 0;
    slash = false;
    while (at < text.size()) {
        const char c = text[at];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == ',') {
            ++at;
            continue;
        }
        if (c == '/') {
            slash = true;
            ++at;
            continue;
        }
        std::size_t end = at;
        if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
        bool digits = false;
        while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) {
            digits = digits || text[end] != '.';
            ++end;
        }
        // A word, a lone sign or a lone "." ends here, before std::stod would throw on it.
        if (!digits) return false;
        double value = 0;
        try {
            value = std::stod(std::string(text.substr(at, end - at)));
        } catch (...) {
            // Digits are certain by now, so this catches numbers out of the range of a double.
            return false;
        }
        std::string unit;
        while (end < text.size() &&
               (text[end] == '%' || (lower(text[end]) >= 'a' && lower(text[end]) <= 'z'))) {
            unit += lower(text[end++]);
        }
        numbers.push_back({value, unit});
        at = end;
    }
    return true;
}

// Clamping comes before rounding, so the result fits eight bits and cannot spill into the
// neighbouring channel when shifted: 300 gives 255, -5 gives 0.
std::uint32_t channel(double value) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 255.0)));
}

double alpha_of(const css_number& n) {
    return n.unit == "%" ? n.value / 100 : n.value;
}

// The name must be one of the four that css_colour lets through, since whatever is not rgb or rgba
// is computed as hsl. No result means unreadable arguments.
std::optional<css_colour_value> colour_function(std::string_view name, std::string_view arguments) {
    std::vector<css_number> numbers;
    bool slash = false;
    if (!read_arguments(arguments, numbers, slash) || numbers.size() < 3 || numbers.size() > 4) {
        return std::nullopt;
    }
    // An alpha of zero or less gives the same value as "transparent". Any larger alpha is dropped:
    // "rgb(255 0 0 / 50%)" is plain 0xFF0000.
    if (numbers.size() == 4 && alpha_of(numbers[3]) <= 0) return css_colour_value{};
    if (name == "rgb" || name == "rgba") {
        std::uint32_t rgb = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            const css_number& n = numbers[k];
            if (!n.unit.empty() && n.unit != "%") return std::nullopt;
            // A percentage is scaled to 255, so 20% gives 51; numbers and percentages may be
            // mixed.
            rgb = rgb << 8 | channel(n.unit == "%" ? n.value * 2.55 : n.value);
        }
        return css_colour_value{rgb};
    }
    // hsl(): the hue in degrees (or turns, radians, gradians), saturation and lightness.
    double hue = numbers[0].value;
    if (numbers[0].unit == "turn") hue *= 360;
    if (numbers[0].unit == "rad") hue *= 180 / 3.141592653589793;
    if (numbers[0].unit == "grad") hue *= 0.9;
    // std::fmod keeps the sign, hence the added turn and the second std::fmod: -120 becomes 240,
    // and 480 becomes 120.
    hue = std::fmod(std::fmod(hue, 360) + 360, 360);
    const double s = std::clamp(numbers[1].value / 100, 0.0, 1.0);
    const double l = std::clamp(numbers[2].value / 100, 0.0, 1.0);
    // One formula serves all channels, with the offsets 0, 8 and 4 for red, green and blue. For
    // "hsl(120, 100%, 50%)" hue / 30 is 4 and a is 0.5; k is 4, 0 and 8, which gives 0, 1 and 0,
    // so 0x00FF00.
    auto f = [&](double n) {
        const double k = std::fmod(n + hue / 30, 12);
        const double a = s * std::min(l, 1 - l);
        return l - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
    };
    return css_colour_value{channel(f(0) * 255) << 16 | channel(f(8) * 255) << 8 |
                            channel(f(4) * 255)};
}

}  // namespace

// No result means the text is no colour this code reads; "transparent" and "currentcolor" do give
// a result, so callers can tell the cases apart.
std::optional<css_colour_value> css_colour(std::string_view text) {
    std::string value;
    for (std::size_t at = 0; at < text.size();) {
        const html_character c = html_character_at(text, at);
        at += c.length;
        if (c.code != 0 || c.bytes.size() != 1) return std::nullopt;  // CSS colours are ASCII
        // Lowered once here, so the comparisons below need only lower case.
        value += lower(c.bytes[0]);
    }
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
    };
    while (!value.empty() && blank(value.back())) value.pop_back();
    std::size_t start = 0;
    while (start < value.size() && blank(value[start])) ++start;
    const std::string_view v = std::string_view(value).substr(start);
    if (v.empty()) return std::nullopt;
    if (v[0] == '#') {
        const std::string_view digits = v.substr(1);
        if (!std::all_of(digits.begin(), digits.end(),
                         [](char c) { return hex_value(static_cast<unsigned char>(c)) >= 0; })) {
            return std::nullopt;
        }
        const std::size_t n = digits.size();
        // Also refuses a lone "#", which passes the digit test because there is nothing to test.
        if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
        const bool short_form = n <= 4;
        // The fourth part is alpha and stays 255, opaque, when only three are given.
        std::array<std::uint32_t, 4> parts{0, 0, 0, 255};
        for (std::size_t k = 0; k < (n == 3 || n == 6 ? 3 : 4); ++k) {
            if (short_form) {
                parts[k] =
                    static_cast<std::uint32_t>(hex_value(static_cast<unsigned char>(digits[k]))) *
                    17;
            } else {
                parts[k] = static_cast<std::uint32_t>(
                    hex_value(static_cast<unsigned char>(digits[2 * k])) * 16 +
                    hex_value(static_cast<unsigned char>(digits[2 * k + 1])));
            }
        }
        // Only an alpha of exactly zero matters: "#f000" is transparent, "#f008" is 0xFF0000.
        if (parts[3] == 0) return css_colour_value{};
        return css_colour_value{parts[0] << 16 | parts[1] << 8 | parts[2]};
    }
    if (v == "transparent") return css_colour_value{};
    if (v == "currentcolor") return css_colour_value{std::nullopt, true};
    const std::size_t open = v.find('(');
    if (open != std::string_view::npos && v.back() == ')') {
        const std::string_view name = v.substr(0, open);
        if (name == "rgb" || name == "rgba" || name == "hsl" || name == "hsla") {
            // The length leaves out the name and both brackets: "rgb(1,2,3)" has 10 characters
            // with "(" at 3, so 5 remain, "1,2,3". It cannot underflow, as the last character is
            // ")" and so lies after the "(".
            return colour_function(name, v.substr(open + 1, v.size() - open - 2));
        }
        return std::nullopt;
    }
    if (const auto named = css_colour_name(v)) return css_colour_value{*named};
    return std::nullopt;
}

}  // namespace bidloom::text
