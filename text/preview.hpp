#pragma once
// The listing's HTML as a browser draws it, for the preview window: styled runs of text in lines.
// Pure: code page 932 bytes in, runs out; both window layers only draw what this gives.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bidloom::text {

// How a browser draws a stretch of the listing.
struct preview_style {
    bool bold = false;
    // How many BIG elements are open around the text; a browser draws each one step larger
    // ("larger", 1.2 times the size around it).
    int big = 0;
    // The colour of the innermost open FONT COLOR as 0xRRGGBB; nothing for the page's own colour.
    std::optional<std::uint32_t> colour;

    friend bool operator==(const preview_style&, const preview_style&) = default;
};

// Text of one style. The HTML's own characters stay code page 932 bytes; a character reference
// can name a character that code page 932 does not hold, so a reference to anything but ASCII is a
// run of its own that keeps the code point.
struct preview_run {
    preview_style style;
    std::string text;  // code page 932 bytes, blanks collapsed as a browser collapses them
    // Not 0: the run is this one character (a Unicode scalar value, U+FFFD for a reference to
    // none), from a reference; `text` is then empty.
    char32_t character = 0;

    friend bool operator==(const preview_run&, const preview_run&) = default;
};

// One line as the browser lays it out before any wrapping: the runs between two line breaks.
using preview_line = std::vector<preview_run>;

// The lines of the HTML: a <BR> ends a line, a CR LF or any other blank is one blank, a tag that
// is not FONT, B, BIG or BR (in any case) draws nothing.
std::vector<preview_line> preview_lines(std::string_view html);

}  // namespace bidloom::text
