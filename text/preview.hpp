#pragma once
// The older view of the preview: the listing's lines of styled runs, one after the other, without
// the blocks they stand in. The window layers draw the document of preview_document.hpp; this
// view stays for what still draws lines.

#include <string_view>
#include <vector>

#include "text/preview_document.hpp"

namespace bidloom::text {

// The lines of the document's paragraphs, in order (the lines of a table's cells row by row, cell
// by cell). A <BR> ends a line, a CR LF or any other blank is one blank; a block element starts a
// line of its own. One line more where the HTML ends with a line break (an empty last line, which
// a browser does not draw), and one empty line where nothing is drawn. Runs are never empty, and
// two neighbouring runs of text differ in style.
std::vector<preview_line> preview_lines(std::string_view html);

}  // namespace bidloom::text
