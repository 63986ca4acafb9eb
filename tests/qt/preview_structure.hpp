/*
 * Turns a document into text by walking down from its root frame, with a line for each block,
 * table and cell. structure_of starts the walk in describe_frame, which writes blocks through
 * described_block and hands tables to describe_table; these two call each other for nested frames,
 * and all add to one list of lines while the indent grows. Runs stand on their block's line. The
 * tests compare these texts, so a property that is not written here can differ unnoticed, and a
 * change of wording must be matched in their expected texts.
 */
#pragma once
// What a QTextDocument holds, written out readably for the preview's tests: every block in order
// with its look and runs, every table with its grid and cells, hidden blocks marked. Two documents
// that draw the same write the same.

#include <QFontInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

namespace bidloom::qt_testing {

// Tells a colour that was not set, "-", from black that was set, #000000. The name leaves out the
// alpha value.
inline QString described_colour(const QBrush& brush) {
    return brush.style() == Qt::NoBrush ? QString("-") : brush.color().name();
}

// A run: its text, then weight, slant, lines, size in CSS pixels, colour, background, baseline,
// faces.
inline QString described_run(const QTextFragment& fragment) {
    const QTextCharFormat f = fragment.charFormat();
    QStringList look;
    look << QString::number(f.fontWeight());
    if (f.fontItalic()) look << "i";
    if (f.fontUnderline()) look << "u";
    if (f.fontStrikeOut()) look << "s";
    // Qt keeps the size in points, 72 to the inch, against 96 CSS pixels: 12 points are written as
    // 16px. Four significant digits hide the rounding of the conversion.
    look << QString::number(f.fontPointSize() * 96 / 72, 'g', 4) + "px";
    look << described_colour(f.foreground());
    // Asked as a property, so that a run without a background writes nothing at all.
    if (f.hasProperty(QTextFormat::BackgroundBrush))
        look << "bg" + described_colour(f.background());
    if (f.baselineOffset() != 0) look << "raised" + QString::number(f.baselineOffset());
    if (f.hasProperty(QTextFormat::FontFamilies)) {
        look << f.property(QTextFormat::FontFamilies).toStringList().join(",");
    }
    if (f.isAnchor()) look << "link";
    if (f.objectType() != QTextFormat::NoObject) {
        look << "object" + QString::number(f.objectType());
        // The values that the drawing keeps on an object, in a fixed order. One that is empty or
        // not set still adds an empty entry, so two spaces in a row mark its place.
        for (int p = QTextFormat::UserProperty + 1; p <= QTextFormat::UserProperty + 4; ++p) {
            look << f.property(p).toString();
        }
    }
    QString text = fragment.text();
    text.replace(QChar::ObjectReplacementCharacter, "[obj]");
    return "\"" + text + "\"{" + look.join(' ') + "}";
}

inline QString described_block(const QTextBlock& block) {
    const QTextBlockFormat f = block.blockFormat();
    QStringList out;
    if (!block.isVisible()) out << "(hidden)";
    out << "align" + QString::number(int(f.alignment()));
    out << QString("margins %1,%2,%3,%4")
               .arg(f.leftMargin())
               .arg(f.rightMargin())
               .arg(f.topMargin())
               .arg(f.bottomMargin());
    if (f.nonBreakableLines()) out << "pre";
    if (f.hasProperty(QTextFormat::BackgroundBrush)) out << "bg" + described_colour(f.background());
    // A rule is a property of an otherwise ordinary block, so the presence of its width is what
    // marks one.
    if (f.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
        const QTextLength w = f.lengthProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
        out << "rule" + QString::number(w.rawValue()) +
                   (w.type() == QTextLength::PercentageLength ? "%" : "px");
    }
    if (QTextList* list = block.textList()) {
        out << "list" + QString::number(int(list->format().style())) + ":" + list->itemText(block);
    }
    // The block's own character format gives a line without text its height, so it is written for
    // blocks with runs too.
    const QTextCharFormat c = block.charFormat();
    out << "empty" + QString::number(c.fontPointSize() * 96 / 72, 'g', 4) + "px";
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().isValid()) out << described_run(it.fragment());
    }
    return out.join(' ');
}

inline void describe_frame(const QTextFrame* frame, QStringList& out, const QString& indent);

inline void describe_table(const QTextTable* table, QStringList& out, const QString& indent) {
    const QTextTableFormat f = table->format();
    QStringList widths;
    for (const QTextLength& w : f.columnWidthConstraints()) {
        widths << (w.type() == QTextLength::VariableLength
                       ? QString("auto")
                       : QString::number(w.rawValue()) +
                             (w.type() == QTextLength::FixedLength ? "px" : "%"));
    }
    // Each arg fills the lowest marker left, so the order of the calls must follow the numbers.
    // The widths may hold a "%" and come last, where no later arg can take it for a marker.
    out << indent + QString(
                        "table %1x%2 border %3 padding %4 spacing %5 width %6 align %7 bg %8 "
                        "margins %9,%10,%11 columns %12")
                        .arg(table->rows())
                        .arg(table->columns())
                        .arg(f.border())
                        .arg(f.cellPadding())
                        .arg(f.cellSpacing())
                        .arg(f.width().rawValue())
                        .arg(int(f.alignment()))
                        .arg(f.hasProperty(QTextFormat::BackgroundBrush)
                                 ? described_colour(f.background())
                                 : QString("-"))
                        .arg(f.leftMargin())
                        .arg(f.topMargin())
                        .arg(f.bottomMargin())
                        .arg(widths.join(","));
    for (int r = 0; r < table->rows(); ++r) {
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // cellAt gives the same cell for every slot that it spans, and its row and column
            // match only at the top left one. A cell that spans two rows is thus written once, at
            // its first.
            if (cell.row() != r || cell.column() != c) continue;  // spanned into
            const QTextTableCellFormat cf = cell.format().toTableCellFormat();
            out << indent + QString("cell %1,%2 span %3x%4 valign %5 bg %6 border %7")
                                .arg(r)
                                .arg(c)
                                .arg(cell.rowSpan())
                                .arg(cell.columnSpan())
                                .arg(int(cf.verticalAlignment()))
                                .arg(cf.hasProperty(QTextFormat::BackgroundBrush)
                                         ? described_colour(cf.background())
                                         : QString("-"))
                                .arg(cf.leftBorder());
            for (auto it = cell.begin(); !it.atEnd(); ++it) {
                // Null where the iterator stands on a block. Blocks and inner tables come in
                // document order, indented below their cell's line.
                if (QTextFrame* inner = it.currentFrame()) {
                    if (auto* t = qobject_cast<QTextTable*>(inner)) {
                        describe_table(t, out, indent + "    ");
                    } else {
                        describe_frame(inner, out, indent + "    ");
                    }
                } else {
                    out << indent + "    " + described_block(it.currentBlock());
                }
            }
        }
    }
}

// A table keeps the indent of the frame around it, while another kind of frame adds two spaces and
// gets no line of its own.
inline void describe_frame(const QTextFrame* frame, QStringList& out, const QString& indent) {
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* inner = it.currentFrame()) {
            if (auto* t = qobject_cast<QTextTable*>(inner)) {
                describe_table(t, out, indent);
            } else {
                describe_frame(inner, out, indent + "  ");
            }
        } else {
            out << indent + described_block(it.currentBlock());
        }
    }
}

inline QString structure_of(const QTextDocument& document) {
    QStringList out;
    describe_frame(document.rootFrame(), out, QString());
    return out.join('\n');
}

}  // namespace bidloom::qt_testing
