/*
 * Places a table's cells in a grid with a map of occupied slots, turns the cells' measured widths
 * into what each column asks for, and works out how far the columns can open in a given room. The
 * steps are joined by position: the k-th width belongs to the k-th place, so the cells have to be
 * measured in the order in which the grid lists them. Nothing is kept between calls.
 */
#include "text/preview_table_grid.hpp"

#include <algorithm>
#include <cstddef>

namespace bidloom::text {

preview_table_grid preview_grid_of(const preview_table& table) {
    preview_table_grid grid;
    grid.rows = static_cast<int>(table.rows.size());
    // Each row's flags start empty and grow as cells claim slots, so a column past the end of a
    // row counts as free.
    std::vector<std::vector<bool>> taken(table.rows.size());
    auto is_taken = [&taken](int row, int column) {
        const auto& cells = taken[static_cast<std::size_t>(row)];
        return static_cast<std::size_t>(column) < cells.size() &&
               cells[static_cast<std::size_t>(column)];
    };
    for (int row = 0; row < grid.rows; ++row) {
        int column = 0;
        for (const preview_cell& cell : table.rows[static_cast<std::size_t>(row)].cells) {
            while (is_taken(row, column)) ++column;
            preview_table_grid::place place{row, column, 1, 1};
            const int wanted_columns = std::max(1, cell.column_span);
            // Looking at this row alone is enough: a cell from above that reaches a lower row
            // passes through this one too, so the slots below a free slot are still free.
            while (place.columns < wanted_columns && !is_taken(row, column + place.columns)) {
                ++place.columns;
            }
            // A span of 0 or less runs to the last row. In row 1 of 3, both 0 and 5 come out as 2
            // rows.
            const int wanted_rows = cell.row_span <= 0 ? grid.rows - row : cell.row_span;
            place.rows = std::clamp(wanted_rows, 1, grid.rows - row);
            for (int r = row; r < row + place.rows; ++r) {
                auto& cells = taken[static_cast<std::size_t>(r)];
                const auto reach =
                    static_cast<std::size_t>(column) + static_cast<std::size_t>(place.columns);
                if (cells.size() < reach) cells.resize(reach, false);
                for (int c = column; c < column + place.columns; ++c) {
                    cells[static_cast<std::size_t>(c)] = true;
                }
            }
            grid.columns = std::max(grid.columns, column + place.columns);
            grid.places.push_back(place);
            column += place.columns;
        }
    }
    return grid;
}

std::vector<preview_content_width> preview_column_wants(
    const preview_table_grid& grid, const std::vector<preview_content_width>& cells) {
    std::vector<preview_content_width> wanted(static_cast<std::size_t>(grid.columns));
    // Cells of one column go first, because the spanning cells below are measured against the
    // widths these settle. Surplus widths or places are ignored.
    for (std::size_t k = 0; k < cells.size() && k < grid.places.size(); ++k) {
        const preview_table_grid::place& place = grid.places[k];
        if (place.columns != 1) continue;
        preview_content_width& column = wanted[static_cast<std::size_t>(place.column)];
        column.narrowest = std::max(column.narrowest, cells[k].narrowest);
        column.widest = std::max(column.widest, cells[k].widest);
    }
    // Columns that ask for 10 and 20 under a spanning cell of 50 fall short by 20, so each gains
    // 10. A later spanning cell sees the columns as already widened.
    for (std::size_t k = 0; k < cells.size() && k < grid.places.size(); ++k) {
        const preview_table_grid::place& place = grid.places[k];
        if (place.columns == 1) continue;
        preview_content_width together;
        for (int c = place.column; c < place.column + place.columns; ++c) {
            together.narrowest += wanted[static_cast<std::size_t>(c)].narrowest;
            together.widest += wanted[static_cast<std::size_t>(c)].widest;
        }
        for (int c = place.column; c < place.column + place.columns; ++c) {
            preview_content_width& column = wanted[static_cast<std::size_t>(c)];
            column.narrowest +=
                std::max(0.0, cells[k].narrowest - together.narrowest) / place.columns;
            column.widest += std::max(0.0, cells[k].widest - together.widest) / place.columns;
        }
    }
    return wanted;
}

double preview_squeeze_share(const std::vector<preview_content_width>& wanted,
                             const std::vector<bool>& fixed, double room) {
    double narrow = 0.0;
    double wide = 0.0;
    for (std::size_t c = 0; c < wanted.size(); ++c) {
        // A column beyond the end of `fixed` counts as free.
        if (c < fixed.size() && fixed[c]) {
            room -= wanted[c].widest;
        } else {
            narrow += wanted[c].narrowest;
            wide += wanted[c].widest;
        }
    }
    // The test keeps the division from a zero divisor when no free column can give way. Room below
    // the narrowest, even negative after the fixed columns, clamps to 0.
    return wide > narrow ? std::clamp((room - narrow) / (wide - narrow), 0.0, 1.0) : 0.0;
}

}  // namespace bidloom::text
