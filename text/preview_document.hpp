#pragma once
// The listing's HTML as a browser lays it out, for the preview window: a document of blocks
// (paragraphs with their alignment and indents, rules, list items, tables of rows and cells) that
// hold lines of styled runs, and the warnings of what the buyer will see that the seller likely
// did not mean. Pure: code page 932 bytes in, the document out, in time linear in the HTML. Each
// window layer draws the document with its own rich-text engine and nothing else.
//
// Lengths are CSS pixels of the page at 100 %: what a browser's layout gives for a page without
// style sheets of its own, before any wrapping (the window layers wrap to their width).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bidloom::text {

// 0xRRGGBB.
using preview_colour = std::uint32_t;

enum class preview_align : std::uint8_t { left, center, right, justify };
enum class preview_vertical_align : std::uint8_t { top, middle, bottom, baseline };
enum class preview_baseline : std::uint8_t { normal, super, sub };

// A length of an attribute or a property: in pixels, in per cent of the space there is, or none
// (the layout decides).
struct preview_length {
    enum class unit : std::uint8_t { none, pixels, percent };
    unit in = unit::none;
    double value = 0.0;

    friend bool operator==(const preview_length&, const preview_length&) = default;
};

// How a browser draws a stretch of text: the computed values of the properties that the preview
// draws.
struct preview_style {
    bool bold = false;       // font-weight 600 and above: B, STRONG, TH, H1 to H6 ...
    bool italic = false;     // I, EM, CITE, VAR, DFN, ADDRESS; font-style italic or oblique
    bool underline = false;  // U, INS, a link; text-decoration underline
    bool strike = false;     // S, STRIKE, DEL; text-decoration line-through
    bool monospace = false;  // TT, CODE, KBD, SAMP, PRE
    bool link = false;       // inside A HREF
    preview_baseline baseline = preview_baseline::normal;  // SUP, SUB
    double size = 16.0;                                    // the computed font size in CSS pixels
    // The text's colour; nothing for the page's own (black). A link without a colour of its own
    // has the link colour here.
    std::optional<preview_colour> colour;
    // The background of an inline element (STYLE background-color); nothing for none.
    std::optional<preview_colour> background;
    // FONT FACE as written (code page 932), a list of faces separated by commas; empty for the
    // page's own face.
    std::string face;

    friend bool operator==(const preview_style&, const preview_style&) = default;
};

// An image, drawn as a box of its size holding its ALT text; nothing is fetched. Where the HTML
// gives neither WIDTH nor HEIGHT, both are 0: the box is as large as its ALT text, as a browser
// draws an image that it could not load (a small empty box where there is no ALT text); where it
// gives one, the box is square.
//
// A TEXTAREA is drawn as such a box too (`field`): its text, blanks and line ends kept, in a
// monospace face of 13.33 px from its top left.
struct preview_image {
    double width = 0.0;
    double height = 0.0;
    std::string alt;  // code page 932; a character beyond it as its reference "&#N;"
    bool field = false;

    friend bool operator==(const preview_image&, const preview_image&) = default;
};

// Text of one style, one character from a reference, or an image. The HTML's own characters stay
// code page 932 bytes; a character reference can name a character that code page 932 does not
// hold, so a reference to anything but ASCII is a run of its own that keeps the code point.
struct preview_run {
    preview_style style;
    std::string text;  // code page 932 bytes, blanks collapsed as a browser collapses them
    // Not 0: the run is this one character (a Unicode scalar value, U+FFFD for a reference to
    // none), from a reference; `text` is then empty.
    char32_t character = 0;
    std::optional<preview_image> image;  // set: the run is this image; `text` is then empty

    friend bool operator==(const preview_run&, const preview_run&) = default;
};

// The runs between two forced line breaks (<BR>) of a paragraph. Runs are never empty, and two
// neighbouring runs of text differ in style.
using preview_line = std::vector<preview_run>;

// A list item's marker, as the browser draws it before the item's first line.
enum class preview_marker : std::uint8_t {
    none,
    disc,
    circle,
    square,
    decimal,
    lower_alpha,
    upper_alpha,
    lower_roman,
    upper_roman,
};

// A block of inline content: what a browser lays out as one or more lines between blocks.
struct preview_paragraph {
    preview_align align = preview_align::left;
    double indent = 0.0;        // left margin from the page's content edge (BLOCKQUOTE, lists, DD)
    double right_indent = 0.0;  // BLOCKQUOTE
    // The space above and below, margins collapsed as a browser collapses them: the space between
    // two blocks of one flow (the page, a cell, a caption) is the later block's space_before, and
    // only the last block of a flow has a space_after (the space before the flow's end).
    double space_before = 0.0;
    double space_after = 0.0;
    bool preformatted = false;  // PRE: blanks and line ends kept, no wrapping
    std::optional<preview_colour> background;
    preview_marker marker = preview_marker::none;
    int marker_number = 0;  // for the counted markers
    std::vector<preview_line> lines;

    friend bool operator==(const preview_paragraph&, const preview_paragraph&) = default;
};

// HR.
struct preview_rule {
    preview_align align = preview_align::center;
    preview_length width;  // none: the whole width
    double size = 2.0;     // its height
    bool shade = true;     // without NOSHADE: a groove; with it, a solid bar
    std::optional<preview_colour> colour;
    double indent = 0.0;
    double space_before = 8.0;
    double space_after = 8.0;

    friend bool operator==(const preview_rule&, const preview_rule&) = default;
};

struct preview_block;

struct preview_cell {
    bool header = false;  // TH
    int column_span = 1;
    int row_span = 1;
    preview_align align = preview_align::left;
    preview_vertical_align vertical_align = preview_vertical_align::middle;
    std::optional<preview_colour> background;
    preview_length width;
    preview_length height;
    bool no_wrap = false;
    std::vector<preview_block> blocks;
};

struct preview_row {
    std::vector<preview_cell> cells;
};

struct preview_table {
    preview_align align = preview_align::left;  // where the table itself stands
    int border = 0;
    double padding = 1.0;  // CELLPADDING
    double spacing = 2.0;  // CELLSPACING
    preview_length width;
    std::optional<preview_colour> background;
    std::optional<preview_colour> border_colour;
    double indent = 0.0;
    double space_before = 0.0;
    double space_after = 0.0;
    std::vector<preview_block> caption;
    std::vector<preview_row> rows;
};

struct preview_block {
    enum class kind : std::uint8_t { paragraph, rule, table };
    kind is = kind::paragraph;
    preview_paragraph paragraph;
    preview_rule rule;
    std::vector<preview_table> table;  // one table where `is` is table, else none
    // The box lines (from 1) of the HTML that this block was made from, for the window layers to
    // redraw only what changed: from the line where its first drawn character, tag or line break
    // stands to the line of the last.
    std::size_t first_line = 1;
    std::size_t last_line = 1;
};

bool operator==(const preview_cell&, const preview_cell&);
bool operator==(const preview_row&, const preview_row&);
bool operator==(const preview_table&, const preview_table&);
bool operator==(const preview_block&, const preview_block&);

// Something the buyer will see that the seller likely did not mean, at a line of the box.
struct preview_warning {
    enum class kind : std::uint8_t {
        left_open,   // a tag left open runs to the end of the listing (<S>, <B>, <FONT>, <CENTER>)
        hides_text,  // a tag that hides the text after it (<TEMPLATE>, <TEXTAREA>, <!-- ...)
        moved_out_of_table,  // text or <BR> in a table outside every cell, drawn before the table
        unknown_tag,         // a tag that no browser knows: it and its name draw nothing
        unknown_colour,      // a colour name that browsers do not know
        became_reference,    // characters that a browser reads as a character reference
        over_colour_limit,   // a line with more colour marks than 変換 takes
    };
    std::size_t line = 1;  // of the box, from 1
    kind is = kind::unknown_tag;
    std::string subject;  // what it is about, as the box holds it (code page 932): "<S>", "bleu"

    friend bool operator==(const preview_warning&, const preview_warning&) = default;
};

// The warning as the preview lists it: its line and what the buyer will see, in Japanese (code
// page 932).
std::string preview_warning_text(const preview_warning& warning);

struct preview_document {
    std::vector<preview_block> blocks;
    std::vector<preview_warning> warnings;  // in the order of their lines
    // The lines of the HTML after the most that was asked for, which the document leaves out.
    std::size_t lines_left_out = 0;

    friend bool operator==(const preview_document&, const preview_document&) = default;
};

// The document that a browser lays out for the HTML (the box's text in HTML mode), read as a
// browser reads a listing inside the body of a page; of a longer HTML, its first `most_lines`
// lines (a window layer that cannot draw more in a moment says so with preview_left_out_text).
preview_document preview_document_of(std::string_view html,
                                     std::size_t most_lines = static_cast<std::size_t>(-1));

// The line that a preview draws under a document that leaves lines out: how many (code page 932).
std::string preview_left_out_text(std::size_t lines);

}  // namespace bidloom::text
