#pragma once
// The blocks that a browser lays out for the tree of a listing: paragraphs of lines, rules, list
// items and tables, with the computed style of every run.

#include <cstddef>
#include <string_view>
#include <vector>

#include "text/html_tree.hpp"
#include "text/preview_css.hpp"
#include "text/preview_document.hpp"

namespace bidloom::text {

// The box line (from 1) of each byte of the HTML: lines end with CR LF, as the box's do.
class box_lines {
  public:
    explicit box_lines(std::string_view html);
    std::size_t line_of(std::size_t byte) const;
    // The line of the first byte from `begin` that is no blank (of those before `end`): where the
    // text of a node starts to be drawn.
    std::size_t first_drawn_line(std::size_t begin, std::size_t end) const;
    std::size_t count() const { return line_ends_.size() + 1; }

  private:
    std::string_view html_;
    std::vector<std::size_t> line_ends_;  // the LF of each CR LF, the last byte of its line
};

struct preview_layout {
    std::vector<preview_block> blocks;
    std::vector<css_unknown_colour> unknown_colours;
    // The last paragraph's last line break ends the listing (the older view counts the empty line
    // after it).
    bool ends_with_break = false;
};

preview_layout lay_out(const html_tree& tree, const box_lines& lines);

}  // namespace bidloom::text
