// What the preview draws, from the formats and the layout of its QTextDocument: the text as Qt
// lays it out, skipping the hidden blocks that the drawing puts around tables and before lists that
// start late.

#include "platform/qt/preview_reading.hpp"

#include <QAbstractTextDocumentLayout>
#include <QFontInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>
#include <map>
#include <optional>

#include "platform/qt/preview_drawing.hpp"

namespace bidloom::platform::qt {
namespace {

// CSS counts 96 pixels to the inch and type 72 points, so 12 pt comes out as 12 * 96 / 72 = 16
// pixels.
constexpr double pixels_per_point = 96.0 / 72.0;

// Vertical bits are masked off first, so an alignment such as right and vertically centred still
// gives 'r'. With no horizontal bit set the answer is 'l', the same as for left.
char align_letter(Qt::Alignment alignment) {
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignHCenter) return 'c';
    if (horizontal & Qt::AlignRight) return 'r';
    if ((horizontal & Qt::AlignJustify) == Qt::AlignJustify) return 'j';
    return 'l';
}

QString align_name(Qt::Alignment alignment) {
    switch (align_letter(alignment)) {
        case 'c':
            return "center";
        case 'r':
            return "right";
        case 'j':
            return "fill";
        default:
            return "left";
    }
}

// A run carries a point size only where its format sets one; the rest take the document's default
// font. That font has to be sized in points, since Qt reports -1 from pointSizeF() for one sized
// in pixels.
double points_of(const QTextCharFormat& format, const QTextDocument& document) {
    return format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize()
                                                          : document.defaultFont().pointSizeF();
}

QColor colour_of(const QTextCharFormat& format) {
    return format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color()
                                                            : QColor(Qt::black);
}

// The position counts from the document's start, as fragment positions do, so a caller with an
// index into the block's text adds block.position() first. Where no fragment holds the position,
// the block's own character format answers.
QTextCharFormat format_at(const QTextBlock& block, int position) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (position >= fragment.position() && position < fragment.position() + fragment.length())
            return fragment.charFormat();
    }
    return block.charFormat();
}

// A blank at the end of a line, after which the line wraps (or the block ends).
bool hangs(const QString& text, const QTextLine& line, int at) {
    // With "ab  cd" wrapped after the blanks, the first line covers 0 to 3: index 2 finds blanks
    // alone up to the end and hangs, index 0 meets a letter and does not.
    const int end = line.textStart() + line.textLength();
    for (int k = at; k < end; ++k) {
        if (text.at(k) != ' ' && text.at(k) != '\t') return false;
    }
    return true;
}

// A block that a browser draws nothing for: a rule's.
bool is_rule(const QTextBlock& block) {
    return block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
}

// The cells around a block, as drawn_character names them; tables are numbered as they come.
QString cell_of(const QTextBlock& block, const QTextDocument& document,
                std::map<const QTextTable*, int>& tables) {
    QString cell;
    // The walk goes from the innermost frame outwards, so each table found is put in front of the
    // path so far. Frames that are not tables are passed over, and the root frame ends the walk.
    for (QTextFrame* frame = QTextCursor(block).currentFrame();
         frame != nullptr && frame != document.rootFrame(); frame = frame->parentFrame()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (table == nullptr) continue;
        // emplace leaves a table that already has a number alone; a new one gets the count before
        // it was added, so numbers run 0, 1, 2 without gaps.
        const auto [at, added] = tables.emplace(table, static_cast<int>(tables.size()));
        const QTextTableCell where = table->cellAt(block.position());
        // Its place among the cells that start in its row.
        int place = 0;
        // A merged cell is returned for every grid position it covers, so it counts only at the
        // column where it starts, and not at all if it starts in a row above. After a cell
        // spanning columns 0 and 1, the cell at column 2 is therefore place 1.
        for (int c = 0; c < where.column(); ++c) {
            const QTextTableCell before = table->cellAt(where.row(), c);
            if (before.row() == where.row() && before.column() == c) ++place;
        }
        const QString here = QString("t%1r%2c%3").arg(at->second).arg(where.row()).arg(place);
        cell = cell.isEmpty() ? here : here + "/" + cell;
    }
    // A caption's lines stand above the next table.
    if (block.blockFormat().boolProperty(preview_caption_property)) {
        // The next table to be met will get tables.size() as its number, so a caption has to come
        // before its table in the document. Inside a cell of table 0, with no other table met yet,
        // this gives "t0r0c0/t1caption".
        const QString here = QString("t%1caption").arg(tables.size());
        cell = cell.isEmpty() ? here : cell + "/" + here;
    }
    return cell.isEmpty() ? QString("-") : cell;
}

}  // namespace

// Walks the blocks in document order, takes each character's place from Qt's finished layout and
// its look from the fragment around it. Line numbers are kept per cell, so text in neighbouring
// cells does not disturb each other's count.
drawn_text drawn_characters(const QTextDocument& document) {
    drawn_text drawn;
    std::vector<drawn_character>& out = drawn.characters;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    // Called for its effect, not its result: asking for the size makes Qt finish the layout.
    // Without it, blocks not yet laid out would have no lines and be skipped below.
    layout->documentSize();
    std::map<const QTextTable*, int> tables;
    struct cell_lines {
        int line = -1;
        std::optional<double> bottom;
    };
    std::map<QString, cell_lines> lines;
    // A new line of the cell where something starts below its line so far.
    auto place = [&lines](const QString& cell, double top, double bottom) {
        cell_lines& in = lines[cell];
        // The half pixel absorbs rounding. After a line from 0 to 20, a character with its top at
        // 0 stays on it, and one at 19.6 or 20 opens the next. A taller neighbour only pushes the
        // bottom down.
        if (!in.bottom || top >= *in.bottom - 0.5) {
            ++in.line;
            in.bottom = bottom;
        } else {
            in.bottom = std::max(*in.bottom, bottom);
        }
        return in.line;
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Stands before the test for hidden blocks, because it also numbers the tables: a table is
        // counted when its first block is met, whether or not that block is drawn.
        const QString cell = cell_of(block, document, tables);
        if (!block.isVisible() || is_rule(block)) continue;
        const QTextLayout* laid = block.layout();
        if (laid == nullptr || laid->lineCount() == 0) continue;
        const QRectF box = layout->blockBoundingRect(block);
        // The lines' y values are relative to the block's own layout, the bounding rectangle to
        // the document. The difference of the two tops turns the one into the other.
        const double origin = box.top() - laid->boundingRect().top();
        const QString text = block.text();
        if (text.isEmpty()) {
            // An empty line is a line all the same.
            const QTextLine only = laid->lineAt(0);
            place(cell, origin + only.y(), origin + only.y() + only.height());
            continue;
        }
        const char align = align_letter(block.blockFormat().alignment());
        for (int k = 0; k < text.size();) {
            char32_t code = text.at(k).unicode();
            // A surrogate pair is one character and moves k on by two; a lone surrogate is passed
            // on as its own code.
            const int length = text.at(k).isHighSurrogate() && k + 1 < text.size() ? 2 : 1;
            if (length == 2) code = QChar::surrogateToUcs4(text.at(k), text.at(k + 1));
            const QTextLine at = laid->lineForTextPosition(k);
            // Blanks at the end of the block's last line are kept, since no wrap follows them.
            if (hangs(text, at, k) && at.lineNumber() + 1 < laid->lineCount()) {
                k += length;
                continue;
            }
            const QTextCharFormat format = format_at(block, block.position() + k);
            drawn_character c;
            c.code = code == '\t' ? U' ' : code;  // a tab of preformatted text is a blank
            c.cell = cell;
            c.top = origin + at.y();
            c.bottom = c.top + at.height();
            c.line = place(cell, c.top, c.bottom);
            // Left empty where the format sets no foreground, which tells the page's own colour
            // apart from a black that was asked for.
            if (format.hasProperty(QTextFormat::ForegroundBrush)) {
                c.colour = format.foreground().color();
            }
            c.weight = format.fontWeight();
            c.italic = format.fontItalic();
            c.underline = format.fontUnderline();
            c.strike = format.fontStrikeOut();
            c.pixels = points_of(format, document) * pixels_per_point;
            c.align = align;
            out.push_back(std::move(c));
            k += length;
        }
    }
    const auto outside = lines.find("-");
    // Lines count from 0, so a last line of 4 means 5 lines. A document with nothing laid out
    // outside its tables has no "-" entry and gives 0.
    drawn.lines = outside == lines.end() ? 0 : outside->second.line + 1;
    return drawn;
}

spoken_run spoken_attributes(const QTextDocument& document, int position) {
    const QTextBlock block = document.findBlock(position);
    // A position outside the document gives an empty run, with start and end equal and no
    // attributes.
    if (!block.isValid() || position < 0) return {{}, position, position};
    QTextCharFormat format = block.charFormat();
    int start = position;
    int end = position + 1;
    // The block's last position is its separator: a run of its own in the block's look.
    if (position < block.position() + block.length() - 1) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (position >= fragment.position() &&
                position < fragment.position() + fragment.length()) {
                format = fragment.charFormat();
                start = fragment.position();
                end = fragment.position() + fragment.length();
                break;
            }
        }
    }
    spoken_run run{{}, start, end};
    QMap<QString, QString>& a = run.attributes;
    const int weight = format.fontWeight();
    // Normal weight is left out of the attributes, bold goes by name and other weights by number.
    if (weight == QFont::Bold) {
        a["weight"] = "bold";
    } else if (weight != QFont::Normal) {
        a["weight"] = QString::number(weight);
    }
    a["style"] = format.fontItalic() ? "italic" : "normal";
    a["size"] = QString::number(points_of(format, document));
    const QColor colour = colour_of(format);
    a["fg-color"] = QString("%1,%2,%3").arg(colour.red()).arg(colour.green()).arg(colour.blue());
    if (format.hasProperty(QTextFormat::BackgroundBrush)) {
        const QColor back = format.background().color();
        a["bg-color"] = QString("%1,%2,%3").arg(back.red()).arg(back.green()).arg(back.blue());
    }
    a["justification"] = align_name(block.blockFormat().alignment());
    if (format.fontUnderline()) a["underline"] = "single";
    if (format.fontStrikeOut()) a["strikethrough"] = "true";
    a["vertical-align"] = format.baselineOffset() > 0   ? "super"
                          : format.baselineOffset() < 0 ? "sub"
                                                        : "baseline";
    // QFontInfo names the family that Qt really found for the font, which can differ from the one
    // asked for. resolve() first fills in what the run leaves open from the document's font.
    a["family-name"] =
        "\"" + QFontInfo(format.font().resolve(document.defaultFont())).family() + "\"";
    return run;
}

}  // namespace bidloom::platform::qt
