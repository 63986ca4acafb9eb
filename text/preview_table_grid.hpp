#pragma once
// A preview table's grid and the widths its columns ask for: the rule both window layers lay
// their tables out by, before each fits the columns into its own rich text.

#include <vector>

#include "text/preview_document.hpp"

namespace bidloom::text {

// Where each cell of a table stands in its grid of rows and columns, by HTML's rules: a cell takes
// the first column of its row that no cell above spans into; a span stops at the table's last row
// and before a slot that another cell holds.
struct preview_table_grid {
    struct place {
        int row = 0;
        int column = 0;
        int rows = 1;
        int columns = 1;
    };
    std::vector<place> places;  // of each cell, in the order of the rows and their cells
    int rows = 0;
    int columns = 0;
};
preview_table_grid preview_grid_of(const preview_table& table);

// How narrow a piece of content can be (its widest word, or character where Japanese breaks
// anywhere) and how wide it would be without wrapping, in CSS pixels.
struct preview_content_width {
    double narrowest = 0.0;
    double widest = 0.0;

    friend bool operator==(const preview_content_width&, const preview_content_width&) = default;
};

// Each column's narrowest and widest, from the widths of the cells (in the order of the grid's
// places): the widest of the cells that stand in it alone, then each cell that spans columns
// widening them evenly where they are narrower than it together.
std::vector<preview_content_width> preview_column_wants(
    const preview_table_grid& grid, const std::vector<preview_content_width>& cells);

// For a table narrower than its columns would be: how far the columns that are not `fixed` go from
// their narrowest toward their widest (0 to 1) in `room`, the width its columns have, where the
// fixed ones keep their widest (CSS's tables, between the guesses of the narrowest and the widest).
double preview_squeeze_share(const std::vector<preview_content_width>& wanted,
                             const std::vector<bool>& fixed, double room);

}  // namespace bidloom::text
