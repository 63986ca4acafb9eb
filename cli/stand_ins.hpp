#pragma once
// UTF-8 listings through the code page 932 conversions, without a round trip through code page 932.
//
// The marks conversion reads ASCII, the marks ［ ］ ＃ ＋, the colour names 青 赤 桃 緑 水 黄 and
// the full-width blank, and nothing else. In the code page 932 text that it converts in place of
// the UTF-8 text, each of these is its own code, and each run of the other characters is one
// stand-in character 〓, which is none of them. The conversion deletes marks and colour names and
// inserts ASCII tags, nothing more, so the stand-ins come out in the order they went in, and each
// becomes its run again. One stand-in for a whole run gives what one code for each character would
// give: the rules never count the characters they do not read, they only see that one is there
// (bold opens at a ＃ where a later ＃ of the line is not the very next character; a colour name is
// the one character right after ［; only blanks may stand before ＋).

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "text/byte_buffer.hpp"
#include "text/tags.hpp"

namespace bidloom::cli {

// A character that the marks conversion reads, beyond ASCII.
struct read_character {
    char32_t code_point;
    std::string_view utf8;
    std::string_view cp932;
};

inline constexpr std::array<read_character, 11> read_characters{{
    {U'\uFF3B', "\xEF\xBC\xBB", text::colour_mark},                 // ［
    {U'\uFF3D', "\xEF\xBC\xBD", text::colour_end_mark},             // ］
    {U'\uFF03', "\xEF\xBC\x83", text::bold_mark},                   // ＃
    {U'\uFF0B', "\xEF\xBC\x8B", text::big_mark},                    // ＋
    {U'\u3000', "\xE3\x80\x80", text::full_width_blank},            // 　
    {U'\u9752', "\xE9\x9D\x92", text::colour_names.substr(0, 2)},   // 青
    {U'\u8D64', "\xE8\xB5\xA4", text::colour_names.substr(2, 2)},   // 赤
    {U'\u6843', "\xE6\xA1\x83", text::colour_names.substr(4, 2)},   // 桃
    {U'\u7DD1', "\xE7\xB7\x91", text::colour_names.substr(6, 2)},   // 緑
    {U'\u6C34', "\xE6\xB0\xB4", text::colour_names.substr(8, 2)},   // 水
    {U'\u9EC4', "\xE9\xBB\x84", text::colour_names.substr(10, 2)},  // 黄
}};

// 〓, no mark, no colour name and no blank.
inline constexpr std::string_view stand_in = "\x81\xAC";

// A run of characters that the conversion does not read: bytes of the UTF-8 text.
struct plain_run {
    std::size_t begin;
    std::size_t length;
};

// Appends to `out` the lines of the UTF-8 text `utf8` as text::file_lines reads them, each followed
// by `line_end`, in stand-ins; the runs go to `runs` in order. Returns npos, or the offset of the
// first byte that is no well-formed UTF-8 (as text::utf8_to_utf16 names it), with `out` and `runs`
// then holding a part.
std::size_t append_stand_in_lines(std::string_view utf8, std::string_view line_end,
                                  text::byte_buffer& out, std::vector<plain_run>& runs);

// Whether `bytes` are well-formed UTF-8, as text::utf8_to_utf16 reads it; faster than writing
// their stand-ins.
bool is_well_formed_utf8(std::string_view bytes);

// Appends to `out` the UTF-8 text of `converted`, a text of append_stand_in_lines after conversion:
// its ASCII and read characters as UTF-8, each stand-in as the next of the runs of `utf8`.
void append_utf8(std::string_view converted, std::string_view utf8, std::span<const plain_run> runs,
                 text::byte_buffer& out);

}  // namespace bidloom::cli
