#pragma once
// The character references of HTML: named ("&amp;", "&copy;", "&nbsp" ...) and numeric ("&#65;",
// "&#x1F600;").

#include <cstddef>
#include <optional>
#include <string_view>

namespace bidloom::text {

struct named_match {
    std::size_t length;  // of the name, with its ";" where it has one
    char32_t first;
    char32_t second;  // 0 for the names of one character
};

// The longest name that `text` (what follows the "&") starts with; a browser reads the longest too,
// so "&notin;" is one reference and "&notx" is "&not" followed by "x".
std::optional<named_match> match_named_reference(std::string_view text);

// The reference at `at` (an "&") as a browser reads it, in the text or (`in_attribute`) in an
// attribute's value; nothing where the "&" is an ordinary character.
struct html_reference {
    std::size_t length;  // from the "&" on
    char32_t first;      // U+FFFD for a number that names no character
    char32_t second;     // 0 for one character
    bool ended = true;   // written with its ";"
};
std::optional<html_reference> read_reference(std::string_view html, std::size_t at,
                                             bool in_attribute);

}  // namespace bidloom::text
