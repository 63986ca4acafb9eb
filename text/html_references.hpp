#pragma once
// The named character references of HTML ("&amp;", "&copy;", "&nbsp" ...).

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

}  // namespace bidloom::text
