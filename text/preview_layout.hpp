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
    std::size_t count() const { return line_ends_.size() + 1; }

  private:
    std::vector<std::size_t> line_ends_;  // the bytes where a CR LF starts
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
