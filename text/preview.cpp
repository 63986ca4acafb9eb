/*
 * Turns HTML into a flat list of lines: the tree and the box's lines feed the layout, whose blocks
 * are then walked depth first.
 */
#include "text/preview.hpp"

#include <utility>

#include "text/html_tree.hpp"
#include "text/preview_layout.hpp"

namespace bidloom::text {

namespace {

void append_lines(std::vector<preview_block>& blocks, std::vector<preview_line>& out) {
    for (preview_block& block : blocks) {
        if (block.is == preview_block::kind::paragraph) {
            // Lines are moved out, so the layout's paragraphs are spent after this walk.
            for (preview_line& line : block.paragraph.lines) out.push_back(std::move(line));
        } else if (block.is == preview_block::kind::table) {
            append_lines(block.table[0].caption, out);
            for (preview_row& row : block.table[0].rows) {
                for (preview_cell& cell : row.cells) append_lines(cell.blocks, out);
            }
        }
    }
}

}  // namespace

std::vector<preview_line> preview_lines(std::string_view html) {
    const html_tree tree = build_html_tree(html);
    const box_lines lines(html);
    preview_layout layout = lay_out(tree, lines);
    std::vector<preview_line> out;
    append_lines(layout.blocks, out);
    // One test for both cases: if nothing was drawn and a break ends the HTML, a single line is
    // added.
    if (out.empty() || layout.ends_with_break) out.emplace_back();
    return out;
}

}  // namespace bidloom::text
