#pragma once
// What a listing looks like, character by character, as Chromium lays it out and as anything else
// that draws it (the preview's document, each window layer's preview) says it drew it; and their
// comparison, property by property.
//
// A window layer plugs in with a reader: a program that takes HTML files (code page 932) and
// prints, for each file, a line "# FILE" and then one line per character it drew, in the format
// of write_drawn (the fields of walk.js, parted by blanks):
//   cell line code colour weight italic underline strike size align
// with colour "-" for the page's own (black).

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/preview_document.hpp"

namespace bidloom::testing {

struct drawn_character {
    std::string cell = "-";               // as walk.js names it
    std::size_t line = 0;                 // in its cell
    char32_t code = 0;                    // 0xFFFC: an image or a text field
    std::optional<std::uint32_t> colour;  // nothing: the page's own
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    double size = 16;
    char align = 'l';  // l c r j
};
using drawn_listing = std::vector<drawn_character>;

// The width of a phone's browser, in CSS pixels.
inline constexpr int phone_width = 375;

// The listings written the way sellers write them (listings.txt beside this file), as the box
// holds them (code page 932): what the window layers compare with Chromium, unwrapped and at the
// phone's width.
std::vector<std::string> seller_listings();

// The browser decodes a few characters of code page 932 by the JIS tables (～ as U+301C, － as
// U+2212 ...), Windows by its own; both show the same character, which this gives for either.
char32_t same_character(char32_t c);

// The characters of a document as a browser draws them, in the order of write_drawn.
drawn_listing drawn_of(const text::preview_document& document);

// Parses what a reader printed (see above); files are named by their index, "N.html". Empty, and
// `fault` set, where a line cannot be read.
std::map<std::size_t, drawn_listing> read_drawn(std::string_view text, std::string& fault);
std::string write_drawn(const drawn_listing& listing);

// The listings laid out by headless Chromium, in one start: `html` in code page 932; `widths[k]`
// 0 for no wrapping, else the width of the box in CSS pixels. Empty, and `fault` set, where
// Chromium is missing or fails.
std::vector<drawn_listing> chromium_layout(const std::vector<std::string>& html,
                                           const std::vector<int>& widths, std::string& fault);

// How far what is drawn agrees with what Chromium drew.
struct agreement {
    static constexpr const char* properties[] = {"text",   "line and cell", "colour",
                                                 "weight", "slant",         "underline",
                                                 "strike", "size",          "alignment"};
    static constexpr std::size_t count = 9;
    std::size_t characters = 0;  // that Chromium drew
    std::array<std::size_t, count> characters_agreeing{};
    std::size_t listings = 0;
    std::array<std::size_t, count> listings_agreeing{};
    std::size_t listings_agreeing_in_all = 0;

    void add(const agreement& other);
    std::string table() const;  // one line per property
};

// Compares one listing: the characters matched in order within each cell (by their code points),
// then each property of the matched pairs; sizes agree within `size_tolerance` (0.1 for 10 %).
// `first_difference` gets a description of the first property that differs, if any.
agreement compare(const drawn_listing& browser, const drawn_listing& drawn, double size_tolerance,
                  std::string* first_difference);

}  // namespace bidloom::testing
