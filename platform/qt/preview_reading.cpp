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

namespace bidloom::platform::qt {
namespace {

constexpr double pixels_per_point = 96.0 / 72.0;

QString align_name(Qt::Alignment alignment) {
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignHCenter) return "center";
    if (horizontal & Qt::AlignRight) return "right";
    if ((horizontal & Qt::AlignJustify) == Qt::AlignJustify) return "justify";
    return "left";
}

double points_of(const QTextCharFormat& format, const QTextDocument& document) {
    return format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize()
                                                          : document.defaultFont().pointSizeF();
}

QColor colour_of(const QTextCharFormat& format) {
    return format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color()
                                                            : QColor(Qt::black);
}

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

}  // namespace

drawn_text drawn_characters(const QTextDocument& document) {
    drawn_text drawn;
    std::vector<drawn_character>& out = drawn.characters;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    layout->documentSize();
    std::map<const QTextTable*, int> tables;
    int line = 0;
    std::optional<double> line_bottom;
    // A new line where something starts below the line so far.
    auto place = [&line, &line_bottom](double top, double bottom) {
        if (line_bottom && top >= *line_bottom - 0.5) {
            ++line;
            line_bottom.reset();
        }
        line_bottom = line_bottom ? std::max(*line_bottom, bottom) : bottom;
        return line;
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString cell;
        for (QTextFrame* frame = QTextCursor(block).currentFrame();
             frame != nullptr && frame != document.rootFrame(); frame = frame->parentFrame()) {
            if (auto* table = qobject_cast<QTextTable*>(frame)) {
                const auto [at, added] = tables.emplace(table, static_cast<int>(tables.size()));
                const QTextTableCell where = table->cellAt(block.position());
                cell = QString("t%1r%2c%3%4")
                           .arg(at->second)
                           .arg(where.row())
                           .arg(where.column())
                           .arg(cell.isEmpty() ? QString() : "/" + cell);
            }
        }
        if (!block.isVisible() || is_rule(block)) continue;
        const QTextLayout* lines = block.layout();
        if (lines == nullptr || lines->lineCount() == 0) continue;
        const QRectF box = layout->blockBoundingRect(block);
        const double origin = box.top() - lines->boundingRect().top();
        const QString text = block.text();
        if (text.isEmpty()) {
            // An empty line is a line all the same.
            const QTextLine only = lines->lineAt(0);
            place(origin + only.y(), origin + only.y() + only.height());
            continue;
        }
        const QString align = align_name(block.blockFormat().alignment());
        for (int k = 0; k < text.size();) {
            char32_t code = text.at(k).unicode();
            const int length = text.at(k).isHighSurrogate() && k + 1 < text.size() ? 2 : 1;
            if (length == 2) code = QChar::surrogateToUcs4(text.at(k), text.at(k + 1));
            const QTextLine at = lines->lineForTextPosition(k);
            // An image is a box, no character; a blank where a line wraps draws nothing.
            if (code == QChar::ObjectReplacementCharacter ||
                (hangs(text, at, k) && at.lineNumber() + 1 < lines->lineCount())) {
                k += length;
                continue;
            }
            const QTextCharFormat format = format_at(block, block.position() + k);
            drawn_character c;
            c.code = code;
            c.top = origin + at.y();
            c.bottom = c.top + at.height();
            c.line = place(c.top, c.bottom);
            c.cell = cell;
            c.colour = colour_of(format);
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
    drawn.lines = line_bottom ? line + 1 : 0;
    return drawn;
}

spoken_run spoken_attributes(const QTextDocument& document, int position) {
    const QTextBlock block = document.findBlock(position);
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
    const QString align = align_name(block.blockFormat().alignment());
    a["justification"] = align == "justify" ? QString("fill") : align;
    if (format.fontUnderline()) a["underline"] = "single";
    if (format.fontStrikeOut()) a["strikethrough"] = "true";
    a["vertical-align"] = format.baselineOffset() > 0   ? "super"
                          : format.baselineOffset() < 0 ? "sub"
                                                        : "baseline";
    a["family-name"] =
        "\"" + QFontInfo(format.font().resolve(document.defaultFont())).family() + "\"";
    return run;
}

}  // namespace bidloom::platform::qt
