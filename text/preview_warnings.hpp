#pragma once
// The warnings of a listing: what the parser and the layout met, each at its line of the box, and
// the lines that 変換 refuses for too many colour marks.

#include <string_view>
#include <vector>

#include "text/html_tree.hpp"
#include "text/preview_document.hpp"
#include "text/preview_layout.hpp"

namespace bidloom::text {

std::vector<preview_warning> preview_warnings(std::string_view html, const html_tree& tree,
                                              const preview_layout& layout, const box_lines& lines);

}  // namespace bidloom::text
