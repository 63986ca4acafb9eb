/*
 * Cuts the HTML to its first lines, builds one tree and one line index from that part, lays it
 * out, and gathers blocks and warnings into a document. Tree, layout and warnings thus work on the
 * same text, and the cut-off rest is only counted. The equality operators compare nested blocks by
 * value.
 */
#include "text/preview_document.hpp"

#include "text/html_tree.hpp"
#include "text/preview_layout.hpp"
#include "text/preview_warnings.hpp"

namespace bidloom::text {

// Recurses through blocks, tables and rows back to cells. These operators list their fields by
// hand, so a new field must be added here or changes to it go unnoticed.
bool operator==(const preview_cell& a, const preview_cell& b) {
    return a.header == b.header && a.column_span == b.column_span && a.row_span == b.row_span &&
           a.align == b.align && a.vertical_align == b.vertical_align &&
           a.background == b.background && a.width == b.width && a.height == b.height &&
           a.no_wrap == b.no_wrap && a.blocks == b.blocks;
}

bool operator==(const preview_row& a, const preview_row& b) {
    return a.cells == b.cells;
}

bool operator==(const preview_table& a, const preview_table& b) {
    return a.align == b.align && a.border == b.border && a.padding == b.padding &&
           a.spacing == b.spacing && a.width == b.width && a.background == b.background &&
           a.border_colour == b.border_colour && a.indent == b.indent &&
           a.space_before == b.space_before && a.space_after == b.space_after &&
           a.caption == b.caption && a.rows == b.rows;
}

// Line numbers count too: the same content moved down a line compares unequal.
bool operator==(const preview_block& a, const preview_block& b) {
    return a.is == b.is && a.paragraph == b.paragraph && a.rule == b.rule && a.table == b.table &&
           a.first_line == b.first_line && a.last_line == b.last_line;
}

namespace {

// The HTML of the first `most_lines` lines of the box, and how many lines come after them; a last
// line that holds nothing is none.
std::pair<std::string_view, std::size_t> first_lines(std::string_view html,
                                                     std::size_t most_lines) {
    std::size_t at = 0;
    for (std::size_t line = 0; line < most_lines; ++line) {
        const std::size_t end = html.find("\r\n", at);
        if (end == std::string_view::npos) return {html, 0};
        at = end + 2;
    }
    // The limit fell exactly at the end of the text, so nothing is left out.
    if (at >= html.size()) return {html, 0};
    std::size_t left_out = 1;
    for (std::size_t end = html.find("\r\n", at); end != std::string_view::npos;
         end = html.find("\r\n", end + 2)) {
        // With most_lines 2, "a\r\nb\r\nc\r\nd" gives "a\r\nb\r\n" and 2; ending in "c\r\n"
        // instead gives 1.
        if (end + 2 < html.size()) ++left_out;
    }
    return {html.substr(0, at), left_out};
}

}  // namespace

preview_document preview_document_of(std::string_view html, std::size_t most_lines) {
    const auto [shown, left_out] = first_lines(html, most_lines);
    const html_tree tree = build_html_tree(shown);
    const box_lines lines(shown);
    preview_layout layout = lay_out(tree, lines);
    preview_document document;
    // Must come before the blocks are moved out of the layout, which the warnings read.
    document.warnings = preview_warnings(shown, tree, layout, lines);
    document.blocks = std::move(layout.blocks);
    document.lines_left_out = left_out;
    return document;
}

}  // namespace bidloom::text
