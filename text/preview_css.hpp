#pragma once
// How a browser styles the elements of a listing: the computed values of the properties that the
// preview draws, from the browser's own style sheet for HTML, the presentational attributes (FONT,
// ALIGN, BGCOLOR ...) and the STYLE attribute, each element from its parent's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/html_tree.hpp"
#include "text/preview_document.hpp"

namespace bidloom::text {

// text-align with the values of Chromium's own that differ from the plain ones in what they do to
// a table inside them (the -webkit- values centre or move it too) and in a table (they do not
// reach inside it).
enum class css_align : std::uint8_t {
    start,
    left,
    right,
    center,
    justify,
    webkit_left,
    webkit_right,
    webkit_center,
};

enum class css_display : std::uint8_t {
    none,
    inline_,
    block,
    list_item,
    table,
    row_group,
    header_group,
    footer_group,
    row,
    cell,
    caption,
    column,  // COL, COLGROUP: nothing drawn
};

struct css_style {
    // Inherited.
    int weight = 400;
    bool italic = false;
    std::optional<preview_colour> colour;
    bool link = false;
    // The font size as specified, from which the sizes inside it are worked out; Chromium draws it
    // at the drawn_size.
    double size = 16.0;
    int keyword = 4;        // the font size keyword it comes from (1 xx-small ... 8), 0 for none
    bool absolute = false;  // set in absolute units, which a monospace face does not rescale
    bool monospace = false;
    std::string face;
    css_align align = css_align::start;
    bool preformatted = false;  // white-space: pre
    preview_marker list_marker = preview_marker::disc;
    int list_depth = 0;  // lists around it
    // Propagated to the inline content inside, not inherited as values.
    bool underline = false;
    bool strike = false;
    preview_baseline baseline = preview_baseline::normal;
    std::optional<preview_colour> background;  // of the innermost inline element with one
    // Not inherited.
    css_display display = css_display::inline_;
    std::optional<preview_colour> own_background;
    bool floats = false;
    double margin_top = 0;
    double margin_bottom = 0;
    double margin_left = 0;
    double margin_right = 0;

    // No larger than 10000 px, and no smaller than 6 px where the size is not absolute (Chromium's
    // least size for text sized from the text around it).
    double drawn_size() const {
        const double drawn = !absolute && size < 6 ? 6 : size;
        return drawn > 10000 ? 10000 : drawn;
    }
};

// A colour that browsers do not know, met while styling: the byte of the HTML where the element's
// start tag stands, and the value.
struct css_unknown_colour {
    std::size_t at;
    std::string value;
};

// The style of an element of the tree, inside an element of style `parent`.
css_style style_of(const html_tree& tree, std::size_t element, const css_style& parent,
                   std::vector<css_unknown_colour>& unknown_colours);

// The page's own style, which the listing's body has.
css_style page_style();

// An attribute's value; nothing where the element has none of the name.
const std::string* attribute(const html_node& element, std::string_view name);

// A length of an attribute (WIDTH="50%", HEIGHT=30) as HTML reads one.
preview_length attribute_length(const std::string* value);

}  // namespace bidloom::text
