// The preview's tables: their grid, their formats and the widths of their columns.

#include "platform/qt/preview_tables.hpp"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "platform/qt/preview_formats.hpp"

namespace bidloom::platform::qt::preview_tables {
namespace {

using text::preview_block;
using text::preview_table;
using namespace preview_look;

// The border that a bordered table draws around each of its cells.
constexpr double cell_border = 1.0;

// The widths that the table's own cells ask for (those that span a column alone): a per cent over
// pixels, the widest.
QList<QTextLength> asked_widths(const preview_table& table, const table_grid& grid) {
    // The lengths start out as variable, which is how a column stays if none of its cells asks for
    // a width.
    QList<QTextLength> widths(grid.columns);
    std::size_t k = 0;
    for (const text::preview_row& row : table.rows) {
        for (const text::preview_cell& cell : row.cells) {
            // k moves on before the span is tested, so that cells spanning several columns are
            // skipped without the places falling out of step with the cells.
            const table_grid::place& place = grid.places[k++];
            if (place.columns != 1) continue;
            const QTextLength wanted = length_of(cell.width);
            QTextLength& width = widths[place.column];
            // A per cent displaces pixels whatever their sizes, and pixels never displace a per
            // cent: 100 px, then 20 %, then 150 px leaves the column at 20 %.
            if (wanted.type() == QTextLength::PercentageLength) {
                if (width.type() != QTextLength::PercentageLength ||
                    wanted.rawValue() > width.rawValue()) {
                    width = wanted;
                }
            } else if (wanted.type() == QTextLength::FixedLength &&
                       width.type() != QTextLength::PercentageLength &&
                       (width.type() != QTextLength::FixedLength ||
                        wanted.rawValue() > width.rawValue())) {
                width = wanted;
            }
        }
    }
    return widths;
}

// Declared ahead because measuring is recursive: blocks can hold a table, a table measures its
// cells, and a cell measures its blocks again.
content_width width_of(const std::vector<preview_block>& blocks, const QTextDocument& document);

// A line's widest word (its narrowest) and its whole width, where it may wrap.
content_width line_width(const text::preview_line& line, const QTextDocument& document,
                         bool wraps) {
    QString text;
    std::vector<double> advances;  // of each UTF-16 unit of the text
    for (const text::preview_run& run : line) {
        const QTextCharFormat format = run_format(run);
        if (run.image) {
            text += QChar::ObjectReplacementCharacter;
            // An image is one unit of the text with one advance, so that the two stay the same
            // length.
            advances.push_back(image_size(document, format).width());
            continue;
        }
        const QString piece = run_text(run);
        const QFontMetricsF metrics(format.font().resolve(document.defaultFont()));
        for (qsizetype k = 0; k < piece.size();) {
            const qsizetype length = piece.at(k).isHighSurrogate() && k + 1 < piece.size() ? 2 : 1;
            advances.push_back(metrics.horizontalAdvance(piece.mid(k, length)));
            // The second half of a surrogate pair adds no width but needs an entry, since the sums
            // below index the advances by position in the text.
            if (length == 2) advances.push_back(0.0);
            k += length;
        }
        text += piece;
    }
    content_width out;
    for (const double advance : advances) out.widest += advance;
    // Text that may not wrap can be no narrower than its whole width.
    if (!wraps) {
        out.narrowest = out.widest;
        return out;
    }
    // Each stretch between two possible line breaks is measured without its trailing blanks. With
    // every character 5 px wide, "ab cd" breaks at 3 and 5, so its stretches are 10 px each and
    // narrowest is 10, while widest counts the blank too and is 25.
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype from = 0;
    for (qsizetype to = breaks.toNextBoundary(); to != -1; to = breaks.toNextBoundary()) {
        // A blank where the line breaks takes no room.
        qsizetype end = to;
        while (end > from && text.at(end - 1).isSpace()) --end;
        double width = 0.0;
        for (qsizetype k = from; k < end; ++k) width += advances[static_cast<std::size_t>(k)];
        out.narrowest = std::max(out.narrowest, width);
        from = to;
    }
    return out;
}

// Cells are measured in row order, the order of the grid's places, and then gathered by column. A
// column is as wide as its most demanding cell, and the table is the sum of its columns and what
// lies between and around them.
content_width table_width(const preview_table& table, const QTextDocument& document) {
    const table_grid grid = preview_grid_of(table);
    if (grid.columns == 0) return {};
    std::vector<content_width> cells;
    for (const text::preview_row& row : table.rows) {
        for (const text::preview_cell& cell : row.cells) {
            cells.push_back(cell_width(table, cell, document));
        }
    }
    std::vector<content_width> columns(static_cast<std::size_t>(grid.columns));
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const table_grid::place& place = grid.places[k];
        for (int c = place.column; c < place.column + place.columns; ++c) {
            content_width& column = columns[static_cast<std::size_t>(c)];
            // A spanning cell spreads its needs evenly: one of 90 px over three columns asks 30 of
            // each.
            column.narrowest = std::max(column.narrowest, cells[k].narrowest / place.columns);
            column.widest = std::max(column.widest, cells[k].widest / place.columns);
        }
    }
    // Spacing stands before, between and after the columns, so three columns with a spacing of 2
    // and a border of 1 add 4 * 2 + 2 = 10 px.
    const double around = (grid.columns + 1) * table.spacing + 2.0 * table.border;
    content_width out{around, around};
    for (const content_width& column : columns) {
        out.narrowest += column.narrowest;
        out.widest += column.widest;
    }
    if (table.width.in == text::preview_length::unit::pixels) {
        // A width in pixels settles both measures, but cannot press the table below its content:
        // 200 asked for with a narrowest of 250 gives 250.
        out.narrowest = out.widest = std::max(out.narrowest, table.width.value);
    }
    return out;
}

// Blocks stand one below another, so the widest counts rather than their sum. A block's indent
// takes room whether or not its text wraps, and is added to both measures; a rule asks for no
// width.
content_width width_of(const std::vector<preview_block>& blocks, const QTextDocument& document) {
    content_width out;
    for (const preview_block& block : blocks) {
        content_width width;
        double indent = 0.0;
        switch (block.is) {
            case preview_block::kind::paragraph:
                indent = block.paragraph.indent + block.paragraph.right_indent;
                for (const text::preview_line& line : block.paragraph.lines) {
                    const content_width l =
                        line_width(line, document, !block.paragraph.preformatted);
                    width.narrowest = std::max(width.narrowest, l.narrowest);
                    width.widest = std::max(width.widest, l.widest);
                }
                break;
            case preview_block::kind::rule:
                break;
            case preview_block::kind::table:
                for (const preview_table& table : block.table) {
                    indent = table.indent;
                    width = table_width(table, document);
                }
                break;
        }
        out.narrowest = std::max(out.narrowest, width.narrowest + indent);
        out.widest = std::max(out.widest, width.widest + indent);
    }
    return out;
}

}  // namespace

QTextTableFormat table_format(const preview_table& table) {
    QTextTableFormat format;
    format.setBorder(table.border);
    format.setBorderStyle(table.border > 0 ? QTextFrameFormat::BorderStyle_Outset
                                           : QTextFrameFormat::BorderStyle_None);
    if (table.border_colour) format.setBorderBrush(colour_of(*table.border_colour));
    format.setCellPadding(table.padding);
    format.setCellSpacing(table.spacing);
    format.setWidth(length_of(table.width));
    // A table cannot be justified, so that value leaves Qt's default alignment in place.
    if (table.align != text::preview_align::justify) format.setAlignment(alignment_of(table.align));
    if (table.background) format.setBackground(colour_of(*table.background));
    // Has to come before the single margins: setMargin() sets all four sides and would overwrite
    // them. The right side keeps this 0.
    format.setMargin(0);
    format.setLeftMargin(table.indent);
    format.setTopMargin(table.space_before);
    format.setBottomMargin(table.space_after);
    return format;
}

QTextTableCellFormat cell_format(const text::preview_cell& cell) {
    QTextTableCellFormat format;
    if (cell.background) format.setBackground(colour_of(*cell.background));
    switch (cell.vertical_align) {
        case text::preview_vertical_align::top:
            format.setVerticalAlignment(QTextCharFormat::AlignTop);
            break;
        case text::preview_vertical_align::bottom:
            format.setVerticalAlignment(QTextCharFormat::AlignBottom);
            break;
        case text::preview_vertical_align::baseline:
            format.setVerticalAlignment(QTextCharFormat::AlignBaseline);
            break;
        case text::preview_vertical_align::middle:
            format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
            break;
    }
    return format;
}

content_width cell_width(const preview_table& table, const text::preview_cell& cell,
                         const QTextDocument& document) {
    content_width width = width_of(cell.blocks, document);
    // Done before the padding is added, so both measures grow by the same amount afterwards.
    if (cell.no_wrap) width.narrowest = width.widest;
    // With a padding of 4 and a border this is 8 + 2 = 10 px. The table's border width does not
    // matter here, only whether there is one, as cell borders are always cell_border wide.
    const double around = 2.0 * table.padding + (table.border > 0 ? 2.0 * cell_border : 0.0);
    width.narrowest += around;
    width.widest += around;
    if (cell.width.in == text::preview_length::unit::pixels) {
        // The asked width is that of the content, so padding and border come on top. With 10 px
        // around, a cell that asks for 50 gets 60, unless its content needs more.
        width.narrowest = width.widest = std::max(width.narrowest, cell.width.value + around);
    }
    return width;
}

// Works out how wide the table will be, and returns the asked widths unchanged if everything fits.
// Otherwise it turns each column without a fixed width into a fixed one.
QList<QTextLength> column_widths(const preview_table& table, const table_grid& grid,
                                 const std::vector<content_width>& cells, double available) {
    QList<QTextLength> widths = asked_widths(table, grid);
    // Without a limit, without columns, or with cells that do not match the grid's places one to
    // one, there is nothing to squeeze by, and only the asked widths are returned.
    if (available <= 0 || grid.columns == 0 || cells.size() != grid.places.size()) return widths;
    const auto columns = static_cast<std::size_t>(grid.columns);
    const std::vector<content_width> wanted = text::preview_column_wants(grid, cells);
    const double around = (grid.columns + 1) * table.spacing + 2.0 * table.border;
    double narrowest = around;
    double widest = around;
    for (const content_width& column : wanted) {
        narrowest += column.narrowest;
        widest += column.widest;
    }
    // Left to itself, the table is as wide as its content up to the room there is. A width of its
    // own replaces that, a per cent being taken of the room available; a width in pixels may go
    // beyond it.
    double width = std::min(available, widest);
    if (table.width.in == text::preview_length::unit::pixels) width = table.width.value;
    if (table.width.in == text::preview_length::unit::percent) {
        width = available * table.width.value / 100;
    }
    // Content that cannot shrink further wins over every limit, so the table may stick out of the
    // page.
    width = std::max(width, narrowest);
    // Where every column can be as wide as it would be, Qt gives it that width, as a browser does.
    if (width >= widest) return widths;

    // The columns of fixed widths take theirs; the others share what is left.
    std::vector<bool> fixed(columns);
    for (std::size_t c = 0; c < columns; ++c) {
        // Only widths in pixels count as fixed. A column that asked for a per cent joins the
        // sharing, and its request is replaced by pixels below.
        fixed[c] = widths[static_cast<qsizetype>(c)].type() == QTextLength::FixedLength;
    }
    const double share = text::preview_squeeze_share(wanted, fixed, width - around);
    const double border = table.border > 0 ? 2.0 * cell_border : 0.0;
    for (std::size_t c = 0; c < columns; ++c) {
        QTextLength& out = widths[static_cast<qsizetype>(c)];
        if (out.type() == QTextLength::FixedLength) continue;
        // A share of 0 gives the narrowest width and 1 the widest. A column between 50 and 250
        // with a share of 0.25 becomes 50 + 200 * 0.25 = 100, which a bordered table hands to Qt
        // as 98. At least 1 px is kept.
        const double column =
            wanted[c].narrowest + (wanted[c].widest - wanted[c].narrowest) * share;
        // Qt's column widths hold the cells' padding, not their borders, and come in whole
        // pixels: the whole pixels within the browser's width, so that Qt's line holds no more
        // than the browser's.
        out = QTextLength(QTextLength::FixedLength, std::max(1.0, std::floor(column - border)));
    }
    return widths;
}

}  // namespace bidloom::platform::qt::preview_tables
