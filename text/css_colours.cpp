// The named colours of CSS. The table is made by scripts/generate-tables from
// text/tables/css-named-colours.txt; sorted by name, byte by byte.

#include <algorithm>
#include <array>
#include <string>

#include "text/html_colours.hpp"

namespace bidloom::text {

namespace {

struct named_colour {
    std::string_view name;
    std::uint32_t rgb;
};

#include "css_colours_table.inc"

}  // namespace

std::optional<std::uint32_t> css_colour_name(std::string_view name) {
    if (name.size() > 24) return std::nullopt;
    std::string lower;
    for (const char c : name) lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    const auto* found = std::lower_bound(
        colour_names.begin(), colour_names.end(), lower,
        [](const named_colour& entry, const std::string& n) { return entry.name < n; });
    if (found == colour_names.end() || found->name != lower) return std::nullopt;
    return found->rgb;
}

}  // namespace bidloom::text
