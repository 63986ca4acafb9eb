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
#include "text/preview_table_grid.hpp"

class QTextDocument;

namespace bidloom::platform::qt::preview_tables {

// Where each cell of a table stands in its grid of rows and columns (text/preview_table_grid.hpp).
using table_grid = text::preview_table_grid;
using text::preview_grid_of;

QTextTableFormat table_format(const text::preview_table& table);
QTextTableCellFormat cell_format(const text::preview_cell& cell);

// How narrow a cell can be and how wide it would be without wrapping, in CSS pixels, its padding
// and border included.
using content_width = text::preview_content_width;
content_width cell_width(const text::preview_table& table, const text::preview_cell& cell,
                         const QTextDocument& document);

// The width constraints of the table's columns, from the widths of its cells (in the order of the
// grid's places): those that its cells ask for; where the table is wider than `available` CSS
// pixels (0: as wide as it likes), each column's share of the width there is as a browser gives
// it: as narrow as it can be, and of the rest in proportion to how much wider it would be.
QList<QTextLength> column_widths(const text::preview_table& table, const table_grid& grid,
                                 const std::vector<content_width>& cells, double available);

}  // namespace bidloom::platform::qt::preview_tables
