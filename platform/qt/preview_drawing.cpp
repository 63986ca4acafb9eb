// The document drawn into a QTextDocument. Its pieces (a line of a paragraph, a rule, a table) tile
// the document's positions one after another, each from the start of a text block: a line or a
// rule is one block; a table is a hidden empty block before its frame (Qt puts a block before
// every frame) and the frame. What the pieces leave at the end is one hidden empty block, where the
// last piece is a table or there is none (Qt puts a block after every frame). The same holds inside
// each cell of a table. A new drawing keeps the pieces at both ends that are the same as before and
// draws anew what lies between; a table whose rows and cells stay is kept, and only its cells that
// changed are drawn anew the same way.

#include "platform/qt/preview_drawing.hpp"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextObjectInterface>
#include <QTextTable>
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

#include "platform/qt/preview_formats.hpp"
#include "platform/qt/preview_tables.hpp"

namespace bidloom::platform::qt {

struct preview_drawing::extent {
    int length = 0;  // positions of the document that the piece takes
    // Of a table: what each of its cells holds, in the order of the document's rows and cells, and
    // how wide each can be and would be (measured where the table may have to squeeze).
    std::vector<std::vector<extent>> cells;
    std::vector<preview_tables::content_width> cell_widths;
    QTextTableFormat format;  // as it was given to the table
};

namespace {

using namespace preview_look;
using namespace preview_tables;
using text::preview_block;
using text::preview_paragraph;
using text::preview_table;
using extent = preview_drawing::extent;

// Lists with more than this many items before the first one that a list draws are drawn from 1:
// Qt numbers a list's items from 1, and the preview makes up for a later start with as many hidden
// items before it.
constexpr int most_hidden_items = 1000;

struct piece {
    enum class kind : std::uint8_t { line, rule, table };
    kind is = kind::line;
    const preview_paragraph* paragraph = nullptr;
    std::size_t line = 0;  // of the paragraph
    const text::preview_rule* rule = nullptr;
    const preview_table* table = nullptr;
    bool caption = false;  // a line of a table's caption

    bool first_line() const { return line == 0; }
    bool last_line() const { return line + 1 == paragraph->lines.size(); }
};

void add_pieces(const std::vector<preview_block>& blocks, std::vector<piece>& out,
                bool caption = false) {
    for (const preview_block& block : blocks) {
        switch (block.is) {
            case preview_block::kind::paragraph:
                // A paragraph without a line draws nothing, as in a browser.
                for (std::size_t line = 0; line < block.paragraph.lines.size(); ++line) {
                    out.push_back(
                        {piece::kind::line, &block.paragraph, line, nullptr, nullptr, caption});
                }
                break;
            case preview_block::kind::rule:
                out.push_back({piece::kind::rule, nullptr, 0, &block.rule, nullptr});
                break;
            case preview_block::kind::table:
                for (const preview_table& table : block.table) {
                    // A browser draws the caption above the table.
                    add_pieces(table.caption, out, true);
                    out.push_back({piece::kind::table, nullptr, 0, nullptr, &table});
                }
                break;
        }
    }
}

std::vector<piece> pieces_of(const std::vector<preview_block>& blocks) {
    std::vector<piece> out;
    add_pieces(blocks, out);
    return out;
}

// --- The same drawing: what the document draws, whichever lines of the box it came from.

bool same_table(const preview_table& a, const preview_table& b);

bool same_blocks(const std::vector<preview_block>& a, const std::vector<preview_block>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const preview_block& x = a[k];
        const preview_block& y = b[k];
        if (x.is != y.is) return false;
        switch (x.is) {
            case preview_block::kind::paragraph:
                if (!(x.paragraph == y.paragraph)) return false;
                break;
            case preview_block::kind::rule:
                if (!(x.rule == y.rule)) return false;
                break;
            case preview_block::kind::table:
                if (x.table.size() != y.table.size()) return false;
                for (std::size_t t = 0; t < x.table.size(); ++t) {
                    if (!same_table(x.table[t], y.table[t])) return false;
                }
                break;
        }
    }
    return true;
}

bool same_cell_look(const text::preview_cell& a, const text::preview_cell& b) {
    return a.header == b.header && a.column_span == b.column_span && a.row_span == b.row_span &&
           a.align == b.align && a.vertical_align == b.vertical_align &&
           a.background == b.background && a.width == b.width && a.height == b.height &&
           a.no_wrap == b.no_wrap;
}

bool same_table_look(const preview_table& a, const preview_table& b) {
    return a.align == b.align && a.border == b.border && a.padding == b.padding &&
           a.spacing == b.spacing && a.width == b.width && a.background == b.background &&
           a.border_colour == b.border_colour && a.indent == b.indent &&
           a.space_before == b.space_before && a.space_after == b.space_after;
}

// The same rows of the same cells, each spanning as before: the table can stay, with its cells
// drawn anew.
bool same_shape(const preview_table& a, const preview_table& b) {
    if (a.rows.size() != b.rows.size()) return false;
    for (std::size_t r = 0; r < a.rows.size(); ++r) {
        const auto& x = a.rows[r].cells;
        const auto& y = b.rows[r].cells;
        if (x.size() != y.size()) return false;
        for (std::size_t c = 0; c < x.size(); ++c) {
            if (x[c].column_span != y[c].column_span || x[c].row_span != y[c].row_span) {
                return false;
            }
        }
    }
    return true;
}

bool same_table(const preview_table& a, const preview_table& b) {
    if (!same_table_look(a, b) || !same_shape(a, b) || !same_blocks(a.caption, b.caption)) {
        return false;
    }
    for (std::size_t r = 0; r < a.rows.size(); ++r) {
        for (std::size_t c = 0; c < a.rows[r].cells.size(); ++c) {
            const text::preview_cell& x = a.rows[r].cells[c];
            const text::preview_cell& y = b.rows[r].cells[c];
            if (!same_cell_look(x, y) || !same_blocks(x.blocks, y.blocks)) return false;
        }
    }
    return true;
}

bool same_paragraph_look(const preview_paragraph& a, const preview_paragraph& b) {
    return a.align == b.align && a.indent == b.indent && a.right_indent == b.right_indent &&
           a.preformatted == b.preformatted && a.background == b.background;
}

bool same_piece(const piece& a, const piece& b) {
    if (a.is != b.is || a.caption != b.caption) return false;
    switch (a.is) {
        case piece::kind::line: {
            const preview_paragraph& x = *a.paragraph;
            const preview_paragraph& y = *b.paragraph;
            if (a.first_line() != b.first_line() || a.last_line() != b.last_line() ||
                !same_paragraph_look(x, y)) {
                return false;
            }
            if (a.first_line() && (x.space_before != y.space_before || x.marker != y.marker ||
                                   x.marker_number != y.marker_number)) {
                return false;
            }
            if (a.last_line() && x.space_after != y.space_after) return false;
            return x.lines[a.line] == y.lines[b.line];
        }
        case piece::kind::rule:
            return *a.rule == *b.rule;
        case piece::kind::table:
            return same_table(*a.table, *b.table);
    }
    return false;
}

// Lines of list items and what stands between them: Qt numbers a list's items by their place in
// it, so these are drawn anew together.
bool in_list(const piece& p) {
    return p.is == piece::kind::line &&
           (p.paragraph->marker != text::preview_marker::none || p.paragraph->indent > 0.0);
}

QTextBlockFormat line_format(const piece& p) {
    const preview_paragraph& paragraph = *p.paragraph;
    QTextBlockFormat format;
    format.setAlignment(alignment_of(paragraph.align));
    format.setLeftMargin(paragraph.indent);
    format.setRightMargin(paragraph.right_indent);
    format.setTopMargin(p.first_line() ? paragraph.space_before : 0.0);
    format.setBottomMargin(p.last_line() ? paragraph.space_after : 0.0);
    if (paragraph.preformatted) format.setNonBreakableLines(true);
    if (paragraph.background) format.setBackground(colour_of(*paragraph.background));
    if (p.caption) format.setProperty(preview_caption_property, true);
    return format;
}

// The look of an empty line and of a list item's marker: that of the line's first run.
QTextCharFormat line_char_format(const piece& p) {
    const text::preview_line& line = p.paragraph->lines[p.line];
    return line.empty() ? char_format_of(text::preview_style{}) : char_format_of(line[0].style);
}

// A cell's format is that of the mark that starts its first block, which Qt takes for the char
// format of that block too: the cell's look over what the block's first piece gives it.
void give_cell_format(QTextTable* table, const table_grid::place& place,
                      const text::preview_cell& cell) {
    const std::vector<piece> pieces = pieces_of(cell.blocks);
    QTextCharFormat format = !pieces.empty() && pieces[0].is == piece::kind::line
                                 ? line_char_format(pieces[0])
                                 : char_format_of(text::preview_style{});
    format.merge(cell_format(cell));
    table->cellAt(place.row, place.column).setFormat(format);
}

// The char format of a cell's first block is the cell's format, which holds the cell's spans: a new
// one keeps them.
void set_block_char_format(QTextCursor& cursor, QTextCharFormat format) {
    const QTextCharFormat now = cursor.blockCharFormat();
    for (const int span : {QTextFormat::TableCellRowSpan, QTextFormat::TableCellColumnSpan}) {
        if (now.hasProperty(span)) format.setProperty(span, now.property(span));
    }
    cursor.setBlockCharFormat(format);
}

// What a block is drawn with, kept across drawing the pieces before it anew.
struct block_look {
    QTextBlockFormat format;
    QTextCharFormat char_format;
    bool visible = true;

    friend bool operator==(const block_look&, const block_look&) = default;
};

block_look look_of(const QTextBlock& block) {
    return {block.blockFormat(), block.charFormat(), block.isVisible()};
}

void give_look(QTextCursor& cursor, const block_look& look) {
    if (look_of(cursor.block()) == look) return;
    cursor.setBlockFormat(look.format);
    set_block_char_format(cursor, look.char_format);
    cursor.block().setVisible(look.visible);
}

// Where pieces are drawn: the document's root frame, or one cell of a table; with the width in CSS
// pixels that its tables must squeeze into (0: they need not).
struct container {
    QTextDocument* document = nullptr;
    QTextTable* table = nullptr;
    int row = 0;
    int column = 0;
    double available = 0.0;

    int start() const { return table != nullptr ? table->cellAt(row, column).firstPosition() : 0; }
    // The position after the container's last block.
    int end() const {
        return table != nullptr ? table->cellAt(row, column).lastPosition() + 1
                                : document->characterCount();
    }
};

std::vector<extent> redraw(const container& where, const std::vector<piece>& before,
                           std::vector<extent> extents, const std::vector<piece>& now);

// The widths of the table's cells where it may have to squeeze into `available`; none where it
// need not.
std::vector<content_width> cell_widths(const preview_table& table, const QTextDocument& document,
                                       double available) {
    std::vector<content_width> out;
    if (available <= 0) return out;
    for (const text::preview_row& row : table.rows) {
        for (const text::preview_cell& cell : row.cells) {
            out.push_back(cell_width(table, cell, document));
        }
    }
    return out;
}

// The width that the table may take where it stands.
double available_to(const preview_table& table, double available) {
    return available > 0 ? std::max(1.0, available - table.indent) : 0.0;
}

// Gives the table the format of its model, its columns as wide as they may be in `available`.
void fit(QTextTable& table, const preview_table& model, const table_grid& grid, extent& drawn,
         double available) {
    const double room = available_to(model, available);
    if (room <= 0) {
        drawn.cell_widths.clear();
    } else if (drawn.cell_widths.size() != grid.places.size()) {
        drawn.cell_widths = cell_widths(model, *table.document(), room);
    }
    QTextTableFormat format = table_format(model);
    format.setColumnWidthConstraints(column_widths(model, grid, drawn.cell_widths, room));
    if (!(format == drawn.format)) {
        table.setFormat(format);
        drawn.format = format;
    }
}

// Draws pieces one after another from an empty block on.
class writer {
  public:
    writer(QTextDocument& document, const QTextCursor& cursor, double available)
        : document_(document), cursor_(cursor), available_(available) {}

    // Draws the piece after those drawn so far (what a table holds into `drawn`); returns the
    // position where it starts.
    int draw(const piece& p, extent& drawn) {
        switch (p.is) {
            case piece::kind::line:
                return line(p);
            case piece::kind::rule:
                return rule(*p.rule);
            case piece::kind::table:
                return table(*p.table, drawn);
        }
        return cursor_.position();
    }
    // True while the cursor stands in an empty block that holds no piece: after a table, or where
    // nothing was drawn.
    bool fresh() const { return fresh_; }
    QTextCursor& cursor() { return cursor_; }
    // Lists end at a piece that is no list's.
    void end_lists() { lists_.clear(); }

  private:
    struct open_list {
        QTextList* list = nullptr;
        text::preview_marker marker = text::preview_marker::none;
        int number = 0;
    };

    int begin_block(bool visible) {
        if (!fresh_) {
            cursor_.movePosition(QTextCursor::EndOfBlock);
            cursor_.insertBlock();
        }
        fresh_ = false;
        cursor_.block().setVisible(visible);
        return cursor_.block().position();
    }

    // The list that a list item's first line joins: the one open at its indent where it goes on
    // to this item's number, else a new one, with hidden items before it up to its number.
    QTextList* list_for(const preview_paragraph& paragraph, const QTextCharFormat& marker_look) {
        // A list inside an item ends with it.
        for (auto it = lists_.upper_bound(paragraph.indent); it != lists_.end();) {
            it = lists_.erase(it);
        }
        auto found = lists_.find(paragraph.indent);
        const bool numbered = counted(paragraph.marker);
        if (found != lists_.end() && found->second.marker == paragraph.marker &&
            (!numbered || found->second.number + 1 == paragraph.marker_number)) {
            found->second.number = paragraph.marker_number;
            return found->second.list;
        }
        QTextListFormat format;
        format.setStyle(list_style_of(paragraph.marker));
        format.setIndent(0);
        QTextList* list = nullptr;
        const int hidden = numbered && paragraph.marker_number > 1 &&
                                   paragraph.marker_number - 1 <= most_hidden_items
                               ? paragraph.marker_number - 1
                               : 0;
        for (int k = 0; k < hidden; ++k) {
            if (k > 0) begin_block(false);
            QTextBlockFormat block;
            block.setLeftMargin(paragraph.indent);
            cursor_.setBlockFormat(block);
            set_block_char_format(cursor_, marker_look);
            cursor_.block().setVisible(false);
            if (list == nullptr) {
                list = cursor_.createList(format);
            } else {
                list->add(cursor_.block());
            }
        }
        if (hidden > 0) begin_block(true);
        lists_[paragraph.indent] = {list, paragraph.marker, paragraph.marker_number};
        return list;
    }

    int line(const piece& p) {
        const int start = begin_block(true);
        const preview_paragraph& paragraph = *p.paragraph;
        const QTextCharFormat look = line_char_format(p);
        QTextList* list = nullptr;
        if (p.first_line() && paragraph.marker != text::preview_marker::none) {
            list = list_for(paragraph, look);
        }
        cursor_.setBlockFormat(line_format(p));
        set_block_char_format(cursor_, look);
        if (list != nullptr) {
            list->add(cursor_.block());
        } else if (p.first_line() && paragraph.marker != text::preview_marker::none) {
            QTextListFormat format;
            format.setStyle(list_style_of(paragraph.marker));
            format.setIndent(0);
            QTextList* made = cursor_.createList(format);
            lists_[paragraph.indent] = {made, paragraph.marker, paragraph.marker_number};
        }
        for (const text::preview_run& run : paragraph.lines[p.line]) {
            cursor_.insertText(run_text(run), run_format(run));
        }
        return start;
    }

    int rule(const text::preview_rule& rule) {
        const int start = begin_block(true);
        QTextBlockFormat format;
        format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                           rule.width.in == text::preview_length::unit::none
                               ? QTextLength(QTextLength::PercentageLength, 100)
                               : length_of(rule.width));
        format.setAlignment(alignment_of(rule.align));
        format.setLeftMargin(rule.indent);
        format.setTopMargin(rule.space_before);
        format.setBottomMargin(rule.space_after);
        // As tall as the rule, not as a line of text.
        format.setLineHeight(std::max(rule.size, 1.0), QTextBlockFormat::FixedHeight);
        cursor_.setBlockFormat(format);
        set_block_char_format(cursor_, char_format_of(text::preview_style{}));
        return start;
    }

    int table(const preview_table& table, extent& drawn_table) {
        const int start = begin_block(false);
        cursor_.setBlockFormat(QTextBlockFormat());
        set_block_char_format(cursor_, char_format_of(text::preview_style{}));
        const table_grid grid = preview_grid_of(table);
        if (grid.rows == 0 || grid.columns == 0) return start;  // draws nothing but its caption
        const double available = available_to(table, available_);
        drawn_table.cell_widths = cell_widths(table, document_, available);
        QTextTableFormat format = table_format(table);
        format.setColumnWidthConstraints(
            column_widths(table, grid, drawn_table.cell_widths, available));
        QTextTable* drawn = cursor_.insertTable(grid.rows, grid.columns, format);
        drawn_table.format = format;
        for (const table_grid::place& place : grid.places) {
            if (place.rows > 1 || place.columns > 1) {
                drawn->mergeCells(place.row, place.column, place.rows, place.columns);
            }
        }
        std::size_t k = 0;
        std::vector<std::vector<extent>> drawn_cells;
        for (const text::preview_row& row : table.rows) {
            for (const text::preview_cell& cell : row.cells) {
                const table_grid::place& place = grid.places[k++];
                drawn_cells.push_back(redraw({&document_, drawn, place.row, place.column, 0.0}, {},
                                             {}, pieces_of(cell.blocks)));
                give_cell_format(drawn, place, cell);
            }
        }
        drawn_table.cells = std::move(drawn_cells);
        cursor_ = drawn->lastCursorPosition();
        cursor_.movePosition(QTextCursor::NextBlock);
        fresh_ = true;
        return start;
    }

    QTextDocument& document_;
    QTextCursor cursor_;
    double available_ = 0.0;
    bool fresh_ = true;
    std::map<double, open_list> lists_;  // by indent
};

int total(const std::vector<extent>& extents, std::size_t from, std::size_t to) {
    int sum = 0;
    for (std::size_t k = from; k < to; ++k) sum += extents[k].length;
    return sum;
}

// Draws `now` in place of `before`, whose pieces the container holds with the extents given;
// returns the extents of `now`.
std::vector<extent> redraw(const container& where, const std::vector<piece>& before,
                           std::vector<extent> extents, const std::vector<piece>& now) {
    const std::size_t n = before.size();
    const std::size_t m = now.size();
    std::size_t kept_before = 0;
    while (kept_before < n && kept_before < m && same_piece(before[kept_before], now[kept_before]))
        ++kept_before;
    std::size_t kept_after = 0;
    while (kept_after < n - kept_before && kept_after < m - kept_before &&
           same_piece(before[n - 1 - kept_after], now[m - 1 - kept_after]))
        ++kept_after;
    if (kept_before == n && n == m && n > 0) return extents;
    while (kept_before > 0 && in_list(now[kept_before - 1])) --kept_before;
    while (kept_after > 0 && in_list(now[m - kept_after])) --kept_after;
    const std::size_t old_end = n - kept_after;
    const std::size_t new_end = m - kept_after;
    const int start = where.start() + total(extents, 0, kept_before);
    QTextDocument& document = *where.document;

    // A table whose rows and cells stay: its look and the cells that changed.
    if (old_end - kept_before == 1 && new_end - kept_before == 1 &&
        before[kept_before].is == piece::kind::table && now[kept_before].is == piece::kind::table &&
        same_shape(*before[kept_before].table, *now[kept_before].table) &&
        !now[kept_before].table->rows.empty()) {
        const preview_table& was = *before[kept_before].table;
        const preview_table& is = *now[kept_before].table;
        QTextCursor at(&document);
        at.setPosition(start + 1);
        QTextTable* table = at.currentTable();
        extent& drawn = extents[kept_before];
        const table_grid grid = preview_grid_of(is);
        if (table != nullptr && table->firstPosition() == start + 1 && grid.columns > 0 &&
            drawn.cells.size() == grid.places.size()) {
            std::size_t k = 0;
            for (std::size_t r = 0; r < is.rows.size(); ++r) {
                for (std::size_t c = 0; c < is.rows[r].cells.size(); ++c, ++k) {
                    const text::preview_cell& cell = is.rows[r].cells[c];
                    if (drawn.cell_widths.size() == grid.places.size() &&
                        !(same_cell_look(was.rows[r].cells[c], cell) &&
                          same_blocks(was.rows[r].cells[c].blocks, cell.blocks))) {
                        drawn.cell_widths[k] = cell_width(is, cell, document);
                    }
                }
            }
            fit(*table, is, grid, drawn, where.available);
            k = 0;
            for (std::size_t r = 0; r < is.rows.size(); ++r) {
                for (std::size_t c = 0; c < is.rows[r].cells.size(); ++c, ++k) {
                    const text::preview_cell& old_cell = was.rows[r].cells[c];
                    const text::preview_cell& new_cell = is.rows[r].cells[c];
                    const table_grid::place& place = grid.places[k];
                    if (same_table_look(was, is) && same_cell_look(old_cell, new_cell) &&
                        same_blocks(old_cell.blocks, new_cell.blocks)) {
                        continue;
                    }
                    drawn.cells[k] = redraw({&document, table, place.row, place.column, 0.0},
                                            pieces_of(old_cell.blocks), std::move(drawn.cells[k]),
                                            pieces_of(new_cell.blocks));
                    give_cell_format(table, place, new_cell);
                }
            }
            drawn.length = table->lastPosition() + 1 - start;
            return extents;
        }
    }

    const int old_length = total(extents, kept_before, old_end);
    QTextCursor cursor(&document);
    // The block after the pieces drawn anew keeps its look, whatever Qt makes of the blocks
    // around the pieces inserted before it.
    std::optional<block_look> after;
    if (kept_after > 0) after = look_of(document.findBlock(start + old_length));
    if (old_length > 0) {
        cursor.setPosition(start);
        cursor.setPosition(std::min(start + old_length, where.end() - 1), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    if (start >= where.end()) {
        // After the container's last line: a block of its own after it.
        cursor.setPosition(where.end() - 1);
        cursor.insertBlock();
    } else {
        cursor.setPosition(start);
        if (kept_after > 0) {
            cursor.insertBlock();
            cursor.setPosition(start);
        }
    }
    writer draw(document, cursor, where.available);
    std::vector<int> starts;
    std::vector<extent> drawn(new_end - kept_before);
    for (std::size_t k = kept_before; k < new_end; ++k) {
        if (!in_list(now[k])) draw.end_lists();
        starts.push_back(draw.draw(now[k], drawn[k - kept_before]));
    }
    QTextCursor& last = draw.cursor();
    int end = where.end();
    if (kept_after > 0) {
        if (draw.fresh()) {
            last.deleteChar();  // no empty block before the pieces kept
            end = last.position();
        } else {
            end = last.block().position() + last.block().length();
        }
        QTextCursor next(&document);
        next.setPosition(end);
        give_look(next, *after);
    } else if (draw.fresh()) {
        QTextBlock tail = last.block();
        if (m > 0 && now[m - 1].is != piece::kind::table) {
            // The line before is the container's last: nothing after it.
            QTextCursor line(tail.previous());
            const block_look look = look_of(tail.previous());
            line.movePosition(QTextCursor::EndOfBlock);
            line.deleteChar();
            give_look(line, look);
            end = where.end();
        } else {
            QTextCursor hide(tail);
            hide.setBlockFormat(QTextBlockFormat());
            set_block_char_format(hide, QTextCharFormat());
            tail.setVisible(false);
            end = tail.position();
        }
    }
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const int next = k + 1 < starts.size() ? starts[k + 1] : end;
        drawn[k].length = next - starts[k];
    }
    extents.erase(extents.begin() + static_cast<std::ptrdiff_t>(kept_before),
                  extents.begin() + static_cast<std::ptrdiff_t>(old_end));
    extents.insert(extents.begin() + static_cast<std::ptrdiff_t>(kept_before),
                   std::make_move_iterator(drawn.begin()), std::make_move_iterator(drawn.end()));
    return extents;
}

}  // namespace

QFont preview_page_font() {
    QFont font;
    font.setFamilies(page_families());
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(preview_base_pixels * points_per_pixel);
    return font;
}

preview_drawing::preview_drawing(QTextDocument& into) : document_(into) {
    document_.setUndoRedoEnabled(false);
    draw_images_in(document_);
    draw_anew({});
}

preview_drawing::~preview_drawing() = default;

double preview_drawing::room() const {
    return width_ > 0 ? std::max(1.0, width_ - 2 * preview_margin_pixels) : 0.0;
}

void preview_drawing::draw_anew(text::preview_document document) {
    document_.clear();
    document_.setDefaultFont(preview_page_font());
    document_.setDocumentMargin(preview_margin_pixels);
    QTextCursor edit(&document_);
    edit.beginEditBlock();
    extents_ = redraw({&document_, nullptr, 0, 0, room()}, {}, {}, pieces_of(document.blocks));
    edit.endEditBlock();
    drawn_ = std::move(document);
}

void preview_drawing::draw(text::preview_document document) {
    QTextCursor edit(&document_);
    edit.beginEditBlock();
    extents_ = redraw({&document_, nullptr, 0, 0, room()}, pieces_of(drawn_.blocks),
                      std::move(extents_), pieces_of(document.blocks));
    edit.endEditBlock();
    drawn_ = std::move(document);
}

void preview_drawing::fit_to(double width) {
    if (width == width_) return;
    width_ = width;
    const std::vector<piece> pieces = pieces_of(drawn_.blocks);
    QTextCursor edit(&document_);
    edit.beginEditBlock();
    int start = 0;
    for (std::size_t k = 0; k < pieces.size() && k < extents_.size(); ++k) {
        if (pieces[k].is == piece::kind::table) {
            QTextCursor at(&document_);
            at.setPosition(start + 1);
            QTextTable* table = at.currentTable();
            const table_grid grid = preview_grid_of(*pieces[k].table);
            if (table != nullptr && table->firstPosition() == start + 1 && grid.columns > 0) {
                fit(*table, *pieces[k].table, grid, extents_[k], room());
            }
        }
        start += extents_[k].length;
    }
    edit.endEditBlock();
}

}  // namespace bidloom::platform::qt
