#include "text/preview.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <queue>
#include <unordered_map>
#include <utility>

#include "text/characters.hpp"
#include "text/html_references.hpp"

// The HTML is read as a browser's parser reads a listing inside the body of a page: the tokenizer's
// states for tags, attributes, comments and character references, and of the tree it builds only
// the part that decides how text looks: the formatting elements B, BIG and FONT, with the list of
// active formatting elements, its reconstruction and the adoption agency's handling of end tags.
// Every other element is left out; it changes no colour, weight or size, and the block elements
// among them (P, DIV, TABLE ...) are the one thing a browser draws that the preview does not. Then
// the blanks collapse as CSS collapses them in a line of normal white space.
//
// Code page 932 characters are read by the program's own rule (a lead byte and any byte after it
// are one character), so the second byte of a character is never a "<", "&" or blank.

namespace bidloom::text {

namespace {

constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
constexpr char32_t replacement_character = 0xFFFD;
constexpr char32_t zero_width_space = 0x200B;

constexpr bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool is_alnum(char c) {
    return is_alpha(c) || is_digit(c);
}
constexpr int hex_value(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}
constexpr char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// The tokenizer's blanks; a CR is one too, as the parser turns every CR into a line feed first.
constexpr bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// ---------------------------------------------------------------------------------------------
// Character references

struct reference {
    std::size_t length;  // from the "&" on
    char32_t first;
    char32_t second;
};

// What a numeric reference to the C1 controls names: the characters of windows-1252 at those
// places, where it has one.
constexpr std::array<char32_t, 32> c1_characters{
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// The reference at `at` (an "&"); nothing where the "&" is an ordinary character.
std::optional<reference> read_reference(std::string_view html, std::size_t at, bool in_attribute) {
    std::size_t p = at + 1;
    if (p < html.size() && html[p] == '#') {
        ++p;
        const bool hex = p < html.size() && (html[p] == 'x' || html[p] == 'X');
        if (hex) ++p;
        const std::size_t digits = p;
        char32_t value = 0;
        while (p < html.size()) {
            const int digit = hex ? hex_value(static_cast<char32_t>(html[p]))
                                  : (is_digit(html[p]) ? html[p] - '0' : -1);
            if (digit < 0) break;
            value = std::min<char32_t>(value * (hex ? 16 : 10) + static_cast<char32_t>(digit),
                                       0x110000);
            ++p;
        }
        if (p == digits) return std::nullopt;  // "&#" or "&#x" without digits stays as it is
        if (p < html.size() && html[p] == ';') ++p;
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            value = replacement_character;
        } else if (value >= 0x80 && value <= 0x9F) {
            value = c1_characters[value - 0x80];
        }
        return reference{p - at, value, 0};
    }
    const std::optional<named_match> match = match_named_reference(html.substr(p));
    if (!match) return std::nullopt;
    const std::size_t end = p + match->length;
    // In an attribute value a name without ";" before "=" or a letter or digit is left as text,
    // for the sake of URLs that carry "&copy=1".
    if (in_attribute && html[end - 1] != ';' && end < html.size() &&
        (html[end] == '=' || is_alnum(html[end]))) {
        return std::nullopt;
    }
    return reference{end - at, match->first, match->second};
}

// ---------------------------------------------------------------------------------------------
// Tags

struct attribute {
    std::string name;
    // Code points; a code page 932 character of two bytes is held as its two bytes, which is
    // enough here: the value is compared and read for its ASCII.
    std::u32string value;
};

struct tag {
    std::string name;
    bool end = false;
    std::vector<attribute> attributes;
};

void append_name_character(std::string& name, std::string_view character) {
    if (character.size() == 1 && character[0] == '\0') {
        name += "\xEF\xBF\xBD";
    } else if (character.size() == 1) {
        name += lower(character[0]);
    } else {
        name += character;
    }
}

// The tag whose name starts at `at`; `at` moves past its ">". Nothing where the text ends inside
// the tag: a browser drops such a tag with the rest of the text.
std::optional<tag> read_tag(std::string_view html, std::size_t& at, bool end) {
    enum class state {
        name,
        before_attribute_name,
        attribute_name,
        after_attribute_name,
        before_value,
        double_quoted,
        single_quoted,
        unquoted,
        after_quoted_value,
        self_closing,
    };
    tag read{{}, end, {}};
    state s = state::name;
    std::size_t i = at;
    while (i < html.size()) {
        const std::size_t length = character_length_at(html, i);
        const std::string_view character = html.substr(i, length);
        const char c = length == 1 ? html[i] : '\x01';  // anything but ASCII syntax
        auto append_value = [&] {
            auto& value = read.attributes.back().value;
            if (length == 2) {
                value += static_cast<char32_t>(static_cast<unsigned char>(html[i]) << 8 |
                                               static_cast<unsigned char>(html[i + 1]));
            } else if (c == '\0') {
                value += replacement_character;
            } else if (c == '&') {
                if (const auto ref = read_reference(html, i, true)) {
                    value += ref->first;
                    if (ref->second != 0) value += ref->second;
                    i += ref->length;
                    return;
                }
                value += U'&';
            } else {
                value += static_cast<char32_t>(static_cast<unsigned char>(c));
            }
            i += length;
        };
        switch (s) {
            case state::name:
                if (is_blank(c)) {
                    s = state::before_attribute_name;
                } else if (c == '/') {
                    s = state::self_closing;
                } else if (c == '>') {
                    at = i + 1;
                    return read;
                } else {
                    append_name_character(read.name, character);
                }
                i += length;
                break;
            case state::before_attribute_name:
                if (is_blank(c)) {
                    i += length;
                } else if (c == '/' || c == '>') {
                    s = state::after_attribute_name;
                } else {
                    read.attributes.push_back({});
                    if (c == '=') {
                        read.attributes.back().name.push_back(c);
                        i += length;
                    }
                    s = state::attribute_name;
                }
                break;
            case state::attribute_name:
                if (is_blank(c) || c == '/' || c == '>') {
                    s = state::after_attribute_name;
                } else if (c == '=') {
                    s = state::before_value;
                    i += length;
                } else {
                    append_name_character(read.attributes.back().name, character);
                    i += length;
                }
                break;
            case state::after_attribute_name:
                if (is_blank(c)) {
                    i += length;
                } else if (c == '/') {
                    s = state::self_closing;
                    i += length;
                } else if (c == '=') {
                    s = state::before_value;
                    i += length;
                } else if (c == '>') {
                    at = i + 1;
                    return read;
                } else {
                    read.attributes.push_back({});
                    s = state::attribute_name;
                }
                break;
            case state::before_value:
                if (is_blank(c)) {
                    i += length;
                } else if (c == '"') {
                    s = state::double_quoted;
                    i += length;
                } else if (c == '\'') {
                    s = state::single_quoted;
                    i += length;
                } else if (c == '>') {
                    at = i + 1;
                    return read;
                } else {
                    s = state::unquoted;
                }
                break;
            case state::double_quoted:
            case state::single_quoted:
                if (c == (s == state::double_quoted ? '"' : '\'')) {
                    s = state::after_quoted_value;
                    i += length;
                } else {
                    append_value();
                }
                break;
            case state::unquoted:
                if (is_blank(c)) {
                    s = state::before_attribute_name;
                    i += length;
                } else if (c == '>') {
                    at = i + 1;
                    return read;
                } else {
                    append_value();
                }
                break;
            case state::after_quoted_value:
                if (is_blank(c)) {
                    s = state::before_attribute_name;
                    i += length;
                } else if (c == '/') {
                    s = state::self_closing;
                    i += length;
                } else if (c == '>') {
                    at = i + 1;
                    return read;
                } else {
                    s = state::before_attribute_name;
                }
                break;
            case state::self_closing:
                if (c == '>') {
                    at = i + 1;
                    return read;
                }
                s = state::before_attribute_name;
                break;
        }
    }
    at = html.size();
    return std::nullopt;
}

// The first of each name counts; later ones are dropped, as the tokenizer drops them. Sorted by
// name, which is all that comparing two elements' attributes needs.
void keep_first_of_each_name(std::vector<attribute>& attributes) {
    std::stable_sort(attributes.begin(), attributes.end(),
                     [](const attribute& a, const attribute& b) { return a.name < b.name; });
    attributes.erase(
        std::unique(attributes.begin(), attributes.end(),
                    [](const attribute& a, const attribute& b) { return a.name == b.name; }),
        attributes.end());
}

// ---------------------------------------------------------------------------------------------
// Colours

struct named_colour {
    std::string_view name;
    std::uint32_t rgb;
};

// The colour names of CSS, which a FONT COLOR may use; sorted.
constexpr std::array<named_colour, 148> colour_names{{
    {"aliceblue", 0xF0F8FF},
    {"antiquewhite", 0xFAEBD7},
    {"aqua", 0x00FFFF},
    {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF},
    {"beige", 0xF5F5DC},
    {"bisque", 0xFFE4C4},
    {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD},
    {"blue", 0x0000FF},
    {"blueviolet", 0x8A2BE2},
    {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887},
    {"cadetblue", 0x5F9EA0},
    {"chartreuse", 0x7FFF00},
    {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50},
    {"cornflowerblue", 0x6495ED},
    {"cornsilk", 0xFFF8DC},
    {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF},
    {"darkblue", 0x00008B},
    {"darkcyan", 0x008B8B},
    {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xA9A9A9},
    {"darkkhaki", 0xBDB76B},
    {"darkmagenta", 0x8B008B},
    {"darkolivegreen", 0x556B2F},
    {"darkorange", 0xFF8C00},
    {"darkorchid", 0x9932CC},
    {"darkred", 0x8B0000},
    {"darksalmon", 0xE9967A},
    {"darkseagreen", 0x8FBC8F},
    {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F},
    {"darkslategrey", 0x2F4F4F},
    {"darkturquoise", 0x00CED1},
    {"darkviolet", 0x9400D3},
    {"deeppink", 0xFF1493},
    {"deepskyblue", 0x00BFFF},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1E90FF},
    {"firebrick", 0xB22222},
    {"floralwhite", 0xFFFAF0},
    {"forestgreen", 0x228B22},
    {"fuchsia", 0xFF00FF},
    {"gainsboro", 0xDCDCDC},
    {"ghostwhite", 0xF8F8FF},
    {"gold", 0xFFD700},
    {"goldenrod", 0xDAA520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xADFF2F},
    {"grey", 0x808080},
    {"honeydew", 0xF0FFF0},
    {"hotpink", 0xFF69B4},
    {"indianred", 0xCD5C5C},
    {"indigo", 0x4B0082},
    {"ivory", 0xFFFFF0},
    {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA},
    {"lavenderblush", 0xFFF0F5},
    {"lawngreen", 0x7CFC00},
    {"lemonchiffon", 0xFFFACD},
    {"lightblue", 0xADD8E6},
    {"lightcoral", 0xF08080},
    {"lightcyan", 0xE0FFFF},
    {"lightgoldenrodyellow", 0xFAFAD2},
    {"lightgray", 0xD3D3D3},
    {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3},
    {"lightpink", 0xFFB6C1},
    {"lightsalmon", 0xFFA07A},
    {"lightseagreen", 0x20B2AA},
    {"lightskyblue", 0x87CEFA},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xB0C4DE},
    {"lightyellow", 0xFFFFE0},
    {"lime", 0x00FF00},
    {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6},
    {"magenta", 0xFF00FF},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66CDAA},
    {"mediumblue", 0x0000CD},
    {"mediumorchid", 0xBA55D3},
    {"mediumpurple", 0x9370DB},
    {"mediumseagreen", 0x3CB371},
    {"mediumslateblue", 0x7B68EE},
    {"mediumspringgreen", 0x00FA9A},
    {"mediumturquoise", 0x48D1CC},
    {"mediumvioletred", 0xC71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xF5FFFA},
    {"mistyrose", 0xFFE4E1},
    {"moccasin", 0xFFE4B5},
    {"navajowhite", 0xFFDEAD},
    {"navy", 0x000080},
    {"oldlace", 0xFDF5E6},
    {"olive", 0x808000},
    {"olivedrab", 0x6B8E23},
    {"orange", 0xFFA500},
    {"orangered", 0xFF4500},
    {"orchid", 0xDA70D6},
    {"palegoldenrod", 0xEEE8AA},
    {"palegreen", 0x98FB98},
    {"paleturquoise", 0xAFEEEE},
    {"palevioletred", 0xDB7093},
    {"papayawhip", 0xFFEFD5},
    {"peachpuff", 0xFFDAB9},
    {"peru", 0xCD853F},
    {"pink", 0xFFC0CB},
    {"plum", 0xDDA0DD},
    {"powderblue", 0xB0E0E6},
    {"purple", 0x800080},
    {"rebeccapurple", 0x663399},
    {"red", 0xFF0000},
    {"rosybrown", 0xBC8F8F},
    {"royalblue", 0x4169E1},
    {"saddlebrown", 0x8B4513},
    {"salmon", 0xFA8072},
    {"sandybrown", 0xF4A460},
    {"seagreen", 0x2E8B57},
    {"seashell", 0xFFF5EE},
    {"sienna", 0xA0522D},
    {"silver", 0xC0C0C0},
    {"skyblue", 0x87CEEB},
    {"slateblue", 0x6A5ACD},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xFFFAFA},
    {"springgreen", 0x00FF7F},
    {"steelblue", 0x4682B4},
    {"tan", 0xD2B48C},
    {"teal", 0x008080},
    {"thistle", 0xD8BFD8},
    {"tomato", 0xFF6347},
    {"turquoise", 0x40E0D0},
    {"violet", 0xEE82EE},
    {"wheat", 0xF5DEB3},
    {"white", 0xFFFFFF},
    {"whitesmoke", 0xF5F5F5},
    {"yellow", 0xFFFF00},
    {"yellowgreen", 0x9ACD32},
}};

// What a browser strips from both ends of a colour value: the ASCII blanks with the vertical tab,
// and the Unicode spaces, the full-width blank among them (written in code page 932 or named by a
// reference).
bool is_colour_blank(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == ' ' || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x205F || c == 0x3000 || c == 0x8140;
}

std::optional<std::uint32_t> colour_by_name(std::u32string_view value) {
    std::string name;
    for (const char32_t c : value) {
        if (c >= 0x80 || name.size() > 20) return std::nullopt;
        name += lower(static_cast<char>(c));
    }
    const auto* found = std::lower_bound(
        colour_names.begin(), colour_names.end(), name,
        [](const named_colour& entry, const std::string& n) { return entry.name < n; });
    if (found == colour_names.end() || found->name != name) return std::nullopt;
    return found->rgb;
}

// A COLOR attribute by HTML's rules for a legacy colour value: nothing for an empty value or
// "transparent", "#RGB" and "#RRGGBB" and the colour names as in CSS, and anything else read
// leniently as hexadecimal digits in three parts (so that "FF0000" is red and "赤" is black).
std::optional<std::uint32_t> legacy_colour(std::u32string_view value) {
    if (value.empty()) return std::nullopt;
    while (!value.empty() && is_colour_blank(value.front())) value.remove_prefix(1);
    while (!value.empty() && is_colour_blank(value.back())) value.remove_suffix(1);
    if (value.size() == 11) {
        std::string word;
        for (const char32_t c : value) word += c < 0x80 ? lower(static_cast<char>(c)) : '\x01';
        if (word == "transparent") return std::nullopt;
    }
    const auto all_hex = [](std::u32string_view digits) {
        return std::all_of(digits.begin(), digits.end(),
                           [](char32_t c) { return hex_value(c) >= 0; });
    };
    if ((value.size() == 4 || value.size() == 7) && value[0] == '#' && all_hex(value.substr(1))) {
        std::uint32_t rgb = 0;
        for (const char32_t c : value.substr(1)) {
            const auto digit = static_cast<std::uint32_t>(hex_value(c));
            rgb = value.size() == 4 ? rgb << 8 | digit * 17 : rgb << 4 | digit;
        }
        return rgb;
    }
    if (const auto named = colour_by_name(value)) return named;

    std::string digits;
    for (const char32_t c : value) {
        if (c > 0xFFFF) {
            digits += "00";
        } else {
            digits += hex_value(c) >= 0 ? static_cast<char>(c) : '0';
        }
        if (digits.size() >= 129) break;
    }
    if (digits.size() > 128) digits.resize(128);
    if (!digits.empty() && value[0] == '#') digits.erase(0, 1);
    while (digits.empty() || digits.size() % 3 != 0) digits += '0';
    std::size_t part = digits.size() / 3;
    std::array<std::string_view, 3> parts{};
    for (std::size_t k = 0; k < 3; ++k) parts[k] = std::string_view(digits).substr(k * part, part);
    if (part > 8) {
        for (auto& p : parts) p.remove_prefix(part - 8);
        part = 8;
    }
    while (part > 2 && parts[0][0] == '0' && parts[1][0] == '0' && parts[2][0] == '0') {
        for (auto& p : parts) p.remove_prefix(1);
        --part;
    }
    std::uint32_t rgb = 0;
    for (auto& p : parts) {
        std::uint32_t component = 0;
        for (const char c : p.substr(0, 2)) {
            component = component << 4 |
                        static_cast<std::uint32_t>(hex_value(static_cast<unsigned char>(c)));
        }
        rgb = rgb << 8 | component;
    }
    return rgb;
}

// ---------------------------------------------------------------------------------------------
// The formatting elements

enum class formatting : std::uint8_t { bold, big, font };

// The open B, BIG and FONT elements and the list of active formatting elements, held together:
// every element that is open or listed, in the order of creation. The open ones come first (a
// listed element is open until the parser pops it, and reconstruction reopens every listed element
// that is not, at the end); so "which are open" is where the first listed element that is not open
// stands, and reconstructing only moves that place to the end. An element that the list dropped
// ("Noah's ark": a fourth alike) stays open until popped. Each step is constant time but for the
// ordering of those dropped elements, so the whole text takes linear time (and a logarithm).
//
// The text takes the style of every element that is open after reconstruction, which is every
// element held here.
class formatting_elements {
  public:
    void reconstruct() { not_open_ = none; }

    void open(formatting kind, std::u32string alike_key, std::optional<std::uint32_t> colour) {
        reconstruct();
        const std::size_t key = elements_.size();
        group& alike = groups_[std::move(alike_key)];
        elements_.push_back(element{kind, standing::listed, colour, last_, none, &alike});
        if (last_ != none) elements_[last_].next = key;
        last_ = key;
        listed_[index(kind)].push_back(key);
        if (colour) coloured_.push_back(key);
        count(kind, +1);
        // Three alike elements listed already: the earliest leaves the list, but stays open.
        if (alike.keys.size() - alike.first >= 3) {
            const std::size_t dropped = alike.keys[alike.first++];
            elements_[dropped].state = standing::dropped;
            dropped_.push(dropped);
            dropped_by_kind_[index(elements_[dropped].kind)].push(dropped);
        }
        alike.keys.push_back(key);
    }

    // The adoption agency, for an end tag of `kind`, where no element but these is open.
    void close(formatting kind) {
        const std::size_t current = not_open_ == none ? last_ : elements_[not_open_].prev;
        if (current != none && elements_[current].kind == kind &&
            elements_[current].state == standing::dropped) {
            pop_down_to(current);
            return;
        }
        auto& listed = listed_[index(kind)];
        while (!listed.empty() && elements_[listed.back()].state != standing::listed) {
            listed.pop_back();
        }
        if (listed.empty()) {
            // No such element listed: the end tag closes the innermost open one, if any.
            auto& dropped = dropped_by_kind_[index(kind)];
            while (!dropped.empty() && elements_[dropped.top()].state != standing::dropped) {
                dropped.pop();
            }
            if (!dropped.empty()) pop_down_to(dropped.top());
            return;
        }
        const std::size_t formatting_element = listed.back();
        listed.pop_back();
        group& alike = *elements_[formatting_element].alike;
        alike.keys.pop_back();  // the last listed of its kind is the last of those alike
        if (not_open_ != none && formatting_element >= not_open_) {
            remove(formatting_element);  // listed but not open: it only leaves the list
        } else {
            pop_down_to(formatting_element);
        }
    }

    preview_style style() {
        while (!coloured_.empty() && elements_[coloured_.back()].state == standing::gone) {
            coloured_.pop_back();
        }
        preview_style s;
        s.bold = bold_ > 0;
        s.big = big_;
        if (!coloured_.empty()) s.colour = elements_[coloured_.back()].colour;
        return s;
    }

  private:
    enum class standing : std::uint8_t { listed, dropped, gone };
    struct group {
        std::vector<std::size_t> keys;  // the listed elements alike, in order, from `first` on
        std::size_t first = 0;
    };
    struct element {
        formatting kind;
        standing state;
        std::optional<std::uint32_t> colour;
        std::size_t prev, next;  // among those held
        group* alike;
    };

    static std::size_t index(formatting kind) { return static_cast<std::size_t>(kind); }

    void count(formatting kind, int step) {
        if (kind == formatting::bold) bold_ += step;
        if (kind == formatting::big) big_ += step;
    }

    void remove(std::size_t key) {
        element& e = elements_[key];
        if (not_open_ == key) not_open_ = e.next;
        if (e.prev != none) elements_[e.prev].next = e.next;
        if (e.next != none) {
            elements_[e.next].prev = e.prev;
        } else {
            last_ = e.prev;
        }
        e.state = standing::gone;
        count(e.kind, -1);
    }

    // Pops the open elements down to `key`, which is open, and `key` itself. The listed ones
    // among them stay listed; the dropped ones are gone.
    void pop_down_to(std::size_t key) {
        while (!dropped_.empty() && dropped_.top() > key) {
            const std::size_t gone = dropped_.top();
            dropped_.pop();
            if (elements_[gone].state == standing::dropped) remove(gone);
        }
        if (!dropped_.empty() && dropped_.top() == key) dropped_.pop();
        const std::size_t after = elements_[key].next;
        remove(key);
        not_open_ = after;
    }

    std::vector<element> elements_;
    std::size_t last_ = none;
    std::size_t not_open_ = none;  // the first listed element that is not open
    std::unordered_map<std::u32string, group> groups_;
    std::array<std::vector<std::size_t>, 3> listed_;  // by kind, in order; gone ones skipped
    std::priority_queue<std::size_t> dropped_;
    std::array<std::priority_queue<std::size_t>, 3> dropped_by_kind_;
    std::vector<std::size_t> coloured_;  // the FONT elements with a colour, in order
    int bold_ = 0;
    int big_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Lines

// The blanks of CSS: space, tab and line feed (every CR of the HTML is one), and a CR from a
// reference. A form feed is none: a browser draws it, as it draws the other control characters.
constexpr bool is_css_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The runs of the lines, with the blanks collapsed as a browser collapses them: of a run of blanks
// (across tags too) the first stays, as one blank in its own style; a line's leading and trailing
// blanks vanish; and so does a run that begins with a line feed next to a zero width space.
// Between two Japanese characters a line feed is a blank as well: the browser keeps it.
class line_builder {
  public:
    void blank(char c, const preview_style& style) {
        if (!line_has_text_ || pending_) return;
        pending_ = true;
        pending_style_ = style;
        pending_line_feed_ = c == '\n';
    }

    // One character of the HTML's own text, code page 932 bytes.
    void text(std::string_view character, const preview_style& style) {
        flush_blank(false);
        append(character, style);
        last_zero_width_ = false;
    }

    // A character from a reference.
    void character(char32_t c, const preview_style& style) {
        if (c < 0x80) {
            const char byte = static_cast<char>(c);
            if (is_css_blank(byte)) {
                // A CR that the HTML names is not the end of a line, but a blank all the same.
                blank(byte == '\r' ? ' ' : byte, style);
            } else {
                text(std::string_view(&byte, 1), style);
            }
            return;
        }
        flush_blank(c == zero_width_space);
        lines_.back().push_back(preview_run{style, {}, c});
        last_zero_width_ = c == zero_width_space;
    }

    void line_break() {
        pending_ = false;  // a line's trailing blanks vanish
        line_has_text_ = false;
        lines_.emplace_back();
    }

    std::vector<preview_line> finish() && { return std::move(lines_); }

  private:
    void append(std::string_view bytes, const preview_style& style) {
        preview_line& line = lines_.back();
        if (line.empty() || line.back().character != 0 || line.back().style != style) {
            line.push_back(preview_run{style, {}, 0});
        }
        line.back().text += bytes;
    }

    void flush_blank(bool zero_width_next) {
        line_has_text_ = true;
        if (!pending_) return;
        pending_ = false;
        if (pending_line_feed_ && (last_zero_width_ || zero_width_next)) return;
        append(" ", pending_style_);
    }

    std::vector<preview_line> lines_ = std::vector<preview_line>(1);
    bool line_has_text_ = false;
    bool pending_ = false;
    bool pending_line_feed_ = false;
    preview_style pending_style_;
    bool last_zero_width_ = false;
};

// ---------------------------------------------------------------------------------------------
// The parser

bool one_of(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements whose content a browser reads as plain text up to their end tag and does not draw.
bool hides_its_text(std::string_view name) {
    return one_of(name, {"script", "style", "title", "noscript", "noembed", "noframes", "iframe"});
}

// Start tags before which the parser does not reconstruct the formatting elements.
bool opens_without_reconstructing(std::string_view name) {
    return one_of(name, {"html",       "base",     "basefont",   "bgsound", "link",      "meta",
                         "template",   "body",     "frameset",   "address", "article",   "aside",
                         "blockquote", "center",   "details",    "dialog",  "dir",       "div",
                         "dl",         "fieldset", "figcaption", "figure",  "footer",    "header",
                         "hgroup",     "main",     "menu",       "nav",     "ol",        "p",
                         "search",     "section",  "summary",    "ul",      "h1",        "h2",
                         "h3",         "h4",       "h5",         "h6",      "pre",       "listing",
                         "form",       "li",       "dd",         "dt",      "plaintext", "table",
                         "hr",         "param",    "source",     "track",   "textarea",  "caption",
                         "col",        "colgroup", "frame",      "head",    "tbody",     "td",
                         "tfoot",      "th",       "thead",      "tr"});
}

std::optional<formatting> formatting_of(std::string_view name) {
    if (name == "b") return formatting::bold;
    if (name == "big") return formatting::big;
    if (name == "font") return formatting::font;
    return std::nullopt;
}

// Where the text of an element that hides it ends: at its end tag, or with the HTML.
std::size_t end_of_hidden_text(std::string_view html, std::size_t from, std::string_view name) {
    std::size_t i = from;
    while (i < html.size()) {
        if (html[i] == '<' && i + 1 < html.size() && html[i + 1] == '/' &&
            i + 2 + name.size() <= html.size()) {
            bool same = true;
            for (std::size_t k = 0; k < name.size() && same; ++k) {
                same = lower(html[i + 2 + k]) == name[k];
            }
            const std::size_t after = i + 2 + name.size();
            if (same && (after == html.size() || is_blank(html[after]) || html[after] == '/' ||
                         html[after] == '>')) {
                return i;
            }
        }
        i += character_length_at(html, i);
    }
    return html.size();
}

// Where a comment that starts at `from` (after "<!--") ends.
std::size_t end_of_comment(std::string_view html, std::size_t from) {
    const std::string_view rest = html.substr(from);
    if (rest.starts_with(">")) return from + 1;
    if (rest.starts_with("->")) return from + 2;
    std::size_t i = from;
    while (i < html.size()) {
        const std::string_view here = html.substr(i);
        if (here.starts_with("-->")) return i + 3;
        if (here.starts_with("--!>")) return i + 4;
        i += character_length_at(html, i);
    }
    return html.size();
}

// Where a bogus comment ("<!x", "<?x", "</1") ends: after the next ">".
std::size_t end_of_bogus_comment(std::string_view html, std::size_t from) {
    std::size_t i = from;
    while (i < html.size()) {
        if (html[i] == '>') return i + 1;
        i += character_length_at(html, i);
    }
    return html.size();
}

std::u32string alike_key(const tag& t) {
    std::u32string key;
    for (const char c : t.name) key += static_cast<char32_t>(static_cast<unsigned char>(c));
    for (const attribute& a : t.attributes) {
        key += U'\0';
        for (const char c : a.name) key += static_cast<char32_t>(static_cast<unsigned char>(c));
        key += U'\0';
        key += a.value;
    }
    return key;
}

class parser {
  public:
    explicit parser(std::string_view html) : html_(html) {}

    std::vector<preview_line> run() && {
        std::size_t i = 0;
        while (i < html_.size()) {
            const char c = html_[i];
            if (c == '<') {
                i = markup(i);
            } else if (c == '&') {
                if (const auto ref = read_reference(html_, i, false)) {
                    const preview_style s = text_style();
                    lines_.character(ref->first, s);
                    if (ref->second != 0) lines_.character(ref->second, s);
                    i += ref->length;
                } else {
                    lines_.text("&", text_style());
                    ++i;
                }
            } else if (c == '\0') {
                ++i;  // a browser drops a NUL of the text
            } else if (is_css_blank(c)) {
                lines_.blank(c == '\r' ? '\n' : c, text_style());
                ++i;
            } else {
                const std::size_t length = character_length_at(html_, i);
                lines_.text(html_.substr(i, length), text_style());
                i += length;
            }
        }
        return std::move(lines_).finish();
    }

  private:
    preview_style text_style() {
        formatting_.reconstruct();
        return formatting_.style();
    }

    // The markup at `at` (a "<"); where the text goes on after it.
    std::size_t markup(std::size_t at) {
        const std::string_view rest = html_.substr(at);
        if (rest.size() >= 2 && is_alpha(rest[1])) {
            std::size_t after = at + 1;
            std::optional<tag> t = read_tag(html_, after, false);
            if (t) start_tag(*t, after);
            return t ? after : html_.size();
        }
        if (rest.starts_with("</")) {
            if (rest.size() == 2) {
                lines_.text("<", text_style());
                lines_.text("/", text_style());
                return html_.size();
            }
            if (is_alpha(rest[2])) {
                std::size_t after = at + 2;
                const std::optional<tag> t = read_tag(html_, after, true);
                if (t) end_tag(t->name);
                return after;
            }
            if (rest[2] == '>') return at + 3;
            return end_of_bogus_comment(html_, at + 2);
        }
        if (rest.starts_with("<!--")) return end_of_comment(html_, at + 4);
        if (rest.starts_with("<!") || rest.starts_with("<?")) {
            return end_of_bogus_comment(html_, at + 2);
        }
        lines_.text("<", text_style());
        return at + 1;
    }

    void start_tag(tag& t, std::size_t& after) {
        if (const auto kind = formatting_of(t.name)) {
            keep_first_of_each_name(t.attributes);
            std::optional<std::uint32_t> colour;
            if (*kind == formatting::font) {
                for (const attribute& a : t.attributes) {
                    if (a.name == "color") colour = legacy_colour(a.value);
                }
            }
            formatting_.open(*kind, alike_key(t), colour);
        } else if (t.name == "br") {
            formatting_.reconstruct();
            lines_.line_break();
        } else if (hides_its_text(t.name)) {
            after = end_of_hidden_text(html_, after, t.name);
        } else if (!opens_without_reconstructing(t.name)) {
            formatting_.reconstruct();
        }
    }

    void end_tag(std::string_view name) {
        if (const auto kind = formatting_of(name)) {
            formatting_.close(*kind);
        } else if (name == "br") {
            // "</BR>" breaks a line as "<BR>" does.
            formatting_.reconstruct();
            lines_.line_break();
        }
    }

    std::string_view html_;
    formatting_elements formatting_;
    line_builder lines_;
};

}  // namespace

std::vector<preview_line> preview_lines(std::string_view html) {
    return parser(html).run();
}

}  // namespace bidloom::text
