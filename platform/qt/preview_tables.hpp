#pragma once
// The preview's tables in Qt's rich text: where each cell stands in the grid of rows and columns,
// the formats of the table and its cells, and the widths of its columns, which squeeze as a
// browser squeezes them where the table is wider than the page. Private to the preview of
// platform/qt.

#include <QList>
#include <QTextFormat>
#include <QTextLength>
#include <vector>

#include "text/preview_document.hpp"

class QTextDocument;

namespace bidloom::platform::qt::preview_tables {

// Where each cell of a table stands in its grid of rows and columns, by HTML's rules: a cell takes
// the first column of its row that no cell above spans into; a span stops at the table's last row
// and before a slot that another cell holds.
struct table_grid {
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
table_grid grid_of(const text::preview_table& table);

QTextTableFormat table_format(const text::preview_table& table);
QTextTableCellFormat cell_format(const text::preview_cell& cell);

// How narrow a cell can be (its widest word, or character where Japanese breaks anywhere) and how
// wide it would be without wrapping, in CSS pixels, its padding and border included.
struct content_width {
    double narrowest = 0.0;
    double widest = 0.0;

    friend bool operator==(const content_width&, const content_width&) = default;
};
content_width cell_width(const text::preview_table& table, const text::preview_cell& cell,
                         const QTextDocument& document);

// The width constraints of the table's columns, from the widths of its cells (in the order of the
// grid's places): those that its cells ask for; where the table is wider than `available` CSS
// pixels (0: as wide as it likes), each column's share of the width there is as a browser gives
// it: as narrow as it can be, and of the rest in proportion to how much wider it would be.
QList<QTextLength> column_widths(const text::preview_table& table, const table_grid& grid,
                                 const std::vector<content_width>& cells, double available);

}  // namespace bidloom::platform::qt::preview_tables
