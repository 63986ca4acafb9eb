/*
 * Builds document models from the inside out: run, reference and image make the pieces of a line,
 * paragraph, lines and item gather lines into blocks, cell and table nest blocks in one another,
 * and document wraps the whole. The helpers return new values and share no state, so a test can
 * build a document and then alter its fields before drawing it. What a helper does not set keeps
 * the model's default.
 */
#pragma once
// Preview documents written by hand for the Qt layer's tests: paragraphs of lines of runs, rules,
// lists and tables, in the model that the parser gives, with readable texts (UTF-8 in the source,
// code page 932 in the runs).

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "text/preview_document.hpp"
#include "text/testing/cp932.hpp"

namespace bidloom::qt_testing {

using text::preview_block;
using text::preview_style;

inline text::preview_run run(const char* utf8, preview_style style = {}) {
    text::preview_run out;
    out.style = std::move(style);
    out.text = testing::cp932(utf8);
    return out;
}

// Sets the character and leaves the text untouched, so the code point does not pass through code
// page 932 and may be one that the code page lacks.
inline text::preview_run reference(char32_t character, preview_style style = {}) {
    text::preview_run out;
    out.style = std::move(style);
    out.character = character;
    return out;
}

inline text::preview_run image(double width, double height, const char* alt) {
    text::preview_run out;
    out.image = text::preview_image{width, height, testing::cp932(alt)};
    return out;
}

inline preview_style bold() {
    preview_style style;
    style.bold = true;
    return style;
}

inline preview_style coloured(text::preview_colour colour) {
    preview_style style;
    style.colour = colour;
    return style;
}

inline preview_block paragraph(std::vector<text::preview_line> lines,
                               text::preview_align align = text::preview_align::left) {
    preview_block block;
    block.is = preview_block::kind::paragraph;
    block.paragraph.align = align;
    block.paragraph.lines = std::move(lines);
    return block;
}

// One line of plain text a line of the HTML.
inline preview_block lines(std::initializer_list<const char*> texts) {
    std::vector<text::preview_line> out;
    // One run a line: an empty string gives a line with an empty run, an empty list a paragraph
    // without lines.
    for (const char* t : texts) out.push_back({run(t)});
    return paragraph(std::move(out));
}

// All the lines belong to one item. The number is stored as given and nothing counts the items
// before it, so a caller that wants a sequence numbers each item itself.
inline preview_block item(text::preview_marker marker, int number, double indent,
                          std::vector<text::preview_line> lines) {
    preview_block block = paragraph(std::move(lines));
    block.paragraph.marker = marker;
    block.paragraph.marker_number = number;
    block.paragraph.indent = indent;
    return block;
}

inline preview_block rule() {
    preview_block block;
    block.is = preview_block::kind::rule;
    return block;
}

// A row span of 0 is passed on as it is; the drawing test uses it for a cell that reaches down to
// the table's last row.
inline text::preview_cell cell(std::vector<preview_block> blocks, int columns = 1, int rows = 1) {
    text::preview_cell out;
    out.blocks = std::move(blocks);
    out.column_span = columns;
    out.row_span = rows;
    return out;
}

inline preview_block table(std::vector<std::vector<text::preview_cell>> rows, int border = 0) {
    preview_block block;
    block.is = preview_block::kind::table;
    // The block keeps its table as the one element of a container, hence table[0] in the tests.
    // The reference stays valid because nothing more is added to that container.
    text::preview_table& t = block.table.emplace_back();
    t.border = border;
    for (auto& cells : rows) t.rows.push_back({std::move(cells)});
    return block;
}

inline text::preview_document document(std::vector<preview_block> blocks) {
    text::preview_document out;
    out.blocks = std::move(blocks);
    return out;
}

}  // namespace bidloom::qt_testing
