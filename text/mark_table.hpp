#pragma once
// The characters that 変換 reads, once: each with its role, its bytes in code page 932 and in
// UTF-8, and the tag it writes or the colour it names. Every scanner's constants, the tags and the
// colour limit are made from this table; a new mark is a new row (and a rule in the conversion).

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace bidloom::text {

enum class mark_role : unsigned char {
    colour_open,   // ［ with a colour name right after it opens a coloured span
    colour_close,  // ］ closes it
    bold,          // ＃ opens and closes bold type
    big,           // ＋ as the first character after the blanks makes the line large
    blank,         // 　 may stand before that ＋, as a half-width blank may
    colour_name,   // 青 赤 桃 緑 水 黄 right after ［
};

struct mark_character {
    char32_t code_point;
    mark_role role;
    std::string_view cp932;
    std::string_view utf8;
    // The tag that the mark opens (for ［ the colour tag up to its colour), or a colour name's
    // colour; and the tag that closes the mark's span.
    std::string_view tag;
    std::string_view end_tag;
};

// clang-format off
inline constexpr std::array<mark_character, 11> mark_table{{
    {U'\uFF3B', mark_role::colour_open,  "\x81\x6D", "\xEF\xBC\xBB", "<FONT COLOR=\"", "</FONT>"}, // ［
    {U'\uFF3D', mark_role::colour_close, "\x81\x6E", "\xEF\xBC\xBD", "", "</FONT>"}, // ］
    {U'\uFF03', mark_role::bold,         "\x81\x94", "\xEF\xBC\x83", "<B>", "</B>"}, // ＃
    {U'\uFF0B', mark_role::big,          "\x81\x7B", "\xEF\xBC\x8B", "<BIG>", "</BIG>"}, // ＋
    {U'\u3000', mark_role::blank,        "\x81\x40", "\xE3\x80\x80", "", ""}, // 　
    {U'\u9752', mark_role::colour_name,  "\x90\xC2", "\xE9\x9D\x92", "#0000FF", ""}, // 青
    {U'\u8D64', mark_role::colour_name,  "\x90\xD4", "\xE8\xB5\xA4", "#FF0000", ""}, // 赤
    {U'\u6843', mark_role::colour_name,  "\x93\x8D", "\xE6\xA1\x83", "#FF00FF", ""}, // 桃
    {U'\u7DD1', mark_role::colour_name,  "\x97\xCE", "\xE7\xB7\x91", "#228B22", ""}, // 緑
    {U'\u6C34', mark_role::colour_name,  "\x90\x85", "\xE6\xB0\xB4", "#3399FF", ""}, // 水
    {U'\u9EC4', mark_role::colour_name,  "\x89\xA9", "\xE9\xBB\x84", "#B8860B", ""}, // 黄
}};
// What closes the colour tag after its colour: ">
inline constexpr std::string_view colour_tag_close = "\x22\x3E";
// clang-format on

// A line opens at most this many coloured spans; one more refuses the whole conversion.
inline constexpr std::size_t colour_limit = 5;

// The row of a role that has one character (every role but colour_name).
constexpr const mark_character& mark_of(mark_role role) {
    for (const mark_character& c : mark_table) {
        if (c.role == role) return c;
    }
    return mark_table[0];  // not reached for a role of the table
}

// The marks proper, which the scanners look for: ［ ］ ＃ ＋, the first rows of the table.
inline constexpr std::size_t mark_count = 4;
inline constexpr std::span<const mark_character, mark_count> marks{mark_table.data(), mark_count};

// The colour names, the last rows, in the order of their colours.
inline constexpr std::size_t colour_count = 6;
inline constexpr std::span<const mark_character, colour_count> colour_names_table{
    mark_table.data() + mark_table.size() - colour_count, colour_count};

namespace detail {

constexpr bool table_is_in_order() {
    for (std::size_t i = 0; i < mark_table.size(); ++i) {
        const mark_role role = mark_table[i].role;
        const bool mark = role != mark_role::blank && role != mark_role::colour_name;
        if (mark != (i < mark_count)) return false;
        if ((role == mark_role::colour_name) != (i >= mark_table.size() - colour_count)) {
            return false;
        }
    }
    return true;
}
static_assert(table_is_in_order());

// The scanners look for the marks by their first bytes and one byte that tells them apart: in
// code page 932 all begin with one lead byte and differ in the second; in UTF-8 all begin with the
// same two bytes and differ in the third.
constexpr bool marks_share_all_but_their_last_byte() {
    for (const mark_character& m : marks) {
        if (m.cp932.size() != 2 || m.utf8.size() != 3) return false;
        if (m.cp932[0] != marks[0].cp932[0]) return false;
        if (m.utf8.substr(0, 2) != marks[0].utf8.substr(0, 2)) return false;
        for (const mark_character& other : marks) {
            if (&other != &m && (other.cp932[1] == m.cp932[1] || other.utf8[2] == m.utf8[2])) {
                return false;
            }
        }
    }
    return true;
}
static_assert(marks_share_all_but_their_last_byte());

}  // namespace detail

}  // namespace bidloom::text
