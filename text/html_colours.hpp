#pragma once
// The colours of the listing's HTML: the old colour attributes (FONT COLOR, BGCOLOR ...) as HTML
// reads them, and the colour values of CSS in a STYLE attribute. Values are texts of the parsed
// HTML (text/html_text.hpp).

#include <cstdint>
#include <optional>
#include <string_view>

namespace bidloom::text {

// 0xRRGGBB of a colour name of CSS, in any case; nothing for a name that CSS does not have.
std::optional<std::uint32_t> css_colour_name(std::string_view name);

// An old colour attribute by HTML's rules: nothing for an empty value or "transparent"; "#RGB",
// "#RRGGBB" and the colour names as in CSS; anything else read leniently as hexadecimal digits in
// three parts (so that "FF0000" is red and "赤" is black).
std::optional<std::uint32_t> legacy_colour(std::string_view value);

// Whether an old colour attribute names a colour that browsers do not know, so that they draw
// some other colour from its letters: not a colour name, not hexadecimal digits with or without
// "#", not empty and not "transparent".
bool legacy_colour_unknown(std::string_view value);

// A colour value of CSS ("red", "#f00", "#ff000080", "rgb(255 0 0)", "rgba(255,0,0,.5)",
// "hsl(0 100% 50%)"); a colour that CSS draws as none (transparent, or no alpha at all) is
// `transparent`. Nothing where the value is no colour, which CSS then ignores.
struct css_colour_value {
    std::optional<std::uint32_t> rgb;  // nothing: transparent, or the colour of the text around
    bool current = false;              // "currentcolor": the colour of the text
};
std::optional<css_colour_value> css_colour(std::string_view value);

}  // namespace bidloom::text
