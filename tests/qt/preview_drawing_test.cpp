// The preview's document drawn into a QTextDocument, from documents written by hand: each piece in
// its format (runs, lines, lists, rules, tables, images), and a drawing that follows a changed
// document, which must change only what differs and end the same as a drawing from nothing.

#include <QAbstractTextDocumentLayout>
#include <QFontInfo>
#include <QGuiApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include "platform/qt/preview_drawing.hpp"
#include "tests/qt/preview_documents.hpp"
#include "tests/qt/preview_structure.hpp"

using namespace bidloom::qt_testing;
namespace text = bidloom::text;
using bidloom::platform::qt::preview_drawing;

// Lets a style be a column of test data, which QTest stores by its meta type. The macro
// specialises a template of Qt's, so it stands outside the namespaces and names the type in full.
Q_DECLARE_METATYPE(bidloom::text::preview_style)

// A comparison of long texts that shows both whole where they differ.
#define COMPARE_TEXT(actual, expected)                                               \
    do {                                                                             \
        const QString a_ = (actual);                                                 \
        const QString e_ = (expected);                                               \
        if (a_ != e_) QFAIL(qPrintable("drawn:\n" + a_ + "\n--- expected:\n" + e_)); \
    } while (false)

namespace {

// Uses a new document and a new drawing for each call, so nothing of an earlier draw can reach the
// result. That makes it the measure for a drawing that followed a change.
QString drawn_structure(const text::preview_document& document) {
    QTextDocument into;
    preview_drawing drawing(into);
    drawing.draw(document);
    return structure_of(into);
}

// The documents between which a drawing moves in the tests: a listing of the usual parts, and that
// listing with one thing changed.
std::vector<std::pair<QString, text::preview_document>> listings() {
    text::preview_style heading;
    heading.bold = true;
    heading.size = 32;
    // A row of two cells, each with one paragraph of one line.
    auto cells = [](const char* a, const char* b) {
        return std::vector<text::preview_cell>{cell({lines({a})}), cell({lines({b})})};
    };
    // A function, so that each variant starts from its own unchanged copy. The changes below reach
    // the blocks by index: 0 the heading, 1 the three lines, 2 and 3 the disc items, 4 and 5 the
    // numbered items, 6 the rule, 7 the table, 8 the closing paragraph. A block added or moved
    // here shifts those indexes.
    const auto base = [&] {
        std::vector<preview_block> blocks;
        blocks.push_back(paragraph({{run("新品の腕時計", heading)}}, text::preview_align::center));
        blocks.push_back(lines({"一行目", "二行目", "三行目"}));
        blocks.push_back(item(text::preview_marker::disc, 1, 40, {{run("防水")}}));
        blocks.push_back(item(text::preview_marker::disc, 2, 40, {{run("日付")}, {run("曜日")}}));
        blocks.push_back(item(text::preview_marker::decimal, 3, 40, {{run("三番")}}));
        blocks.push_back(item(text::preview_marker::decimal, 4, 40, {{run("四番")}}));
        blocks.push_back(rule());
        preview_block specs = table({cells("色", "黒"), cells("重さ", "50g")}, 1);
        // Puts a table behind the paragraph "50g" in the cell at row 1, column 1, so the inner
        // table is blocks[1] of that cell. Its first cell spans both rows, which pushes the only
        // cell of its second row into the second column.
        specs.table[0].rows[1].cells[1].blocks.push_back(
            table({{cell({lines({"内"})}, 1, 2), cell({lines({"側"})})}, {cell({lines({"下"})})}}));
        blocks.push_back(specs);
        blocks.push_back(paragraph({{run("送料"), run("無料", coloured(0xFF0000))}}));
        return blocks;
    };
    std::vector<std::pair<QString, text::preview_document>> out;
    // Applies one change to a fresh listing while the blocks are still a plain vector, then wraps
    // them as a document. The name is what a failed comparison prints, so it should tell the
    // variants apart.
    auto add = [&out, &base](const char* name, auto change) {
        std::vector<preview_block> blocks = base();
        change(blocks);
        out.emplace_back(name, document(std::move(blocks)));
    };
    add("the listing", [](auto&) {});
    add("a line changed", [](auto& b) { b[1].paragraph.lines[1] = {run("二行目です")}; });
    add("a line added", [](auto& b) { b[1].paragraph.lines.push_back({run("四行目")}); });
    add("a line removed",
        [](auto& b) { b[1].paragraph.lines.erase(b[1].paragraph.lines.begin()); });
    // Takes the runs away and keeps the line: the paragraph still has three lines, the last one
    // without a run, which differs from a line that holds an empty run.
    add("an empty line", [](auto& b) { b[1].paragraph.lines[2].clear(); });
    add("centred", [](auto& b) { b[1].paragraph.align = text::preview_align::center; });
    // Index 4 lies between the last disc item and the first numbered one, so the disc list grows
    // at its end and the blocks after it move down by one.
    add("an item added", [](auto& b) {
        b.insert(b.begin() + 4, item(text::preview_marker::disc, 3, 40, {{run("電池")}}));
    });
    // Each item carries its own number, so both must change: 3 and 4 become 7 and 8. The items'
    // texts stay the same, and only the numbering tells this variant from the listing.
    add("numbered from 7", [](auto& b) {
        b[4].paragraph.marker_number = 7;
        b[5].paragraph.marker_number = 8;
    });
    add("a cell changed", [](auto& b) {
        b[7].table[0].rows[0].cells[1].blocks = {lines({"黒と白", "二色"})};
    });
    add("a cell coloured", [](auto& b) { b[7].table[0].rows[1].cells[0].background = 0xFFFF00; });
    // Goes two tables deep: the outer table's row 1, cell 1, then the table behind that cell's
    // paragraph, then the only cell of its second row. The outer table's own texts do not change.
    add("a cell inside a cell changed", [](auto& b) {
        b[7].table[0].rows[1].cells[1].blocks[1].table[0].rows[1].cells[0].blocks = {
            lines({"下の段"})};
    });
    add("a row added", [&cells](auto& b) { b[7].table[0].rows.push_back({cells("箱", "有")}); });
    add("no border", [](auto& b) { b[7].table[0].border = 0; });
    // Removes the table together with the one nested in it, so that the rule and the closing
    // paragraph become neighbours.
    add("the table gone", [](auto& b) { b.erase(b.begin() + 7); });
    // The document now starts with a table, with no block of the model before it; all later blocks
    // move down by one.
    add("a table first", [&cells](auto& b) { b.insert(b.begin(), table({cells("先", "頭")})); });
    // Dropping the closing paragraph leaves the table as the last block, the counterpart of a
    // table at the start.
    add("a table last", [](auto& b) { b.pop_back(); });
    // The closing paragraph gives way to a second table, so two tables follow each other with no
    // block of the model between them.
    add("two tables together", [&cells](auto& b) {
        b.pop_back();
        b.push_back(table({cells("次", "の表")}));
    });
    // An empty document, so that the pairs also cover drawing everything anew and taking
    // everything away.
    add("nothing", [](auto& b) { b.clear(); });
    add("one line", [](auto& b) { b = {lines({"だけ"})}; });
    return out;
}

}  // namespace

// QTest runs the private slots, and a slot whose name ends in _data supplies the rows for the slot
// of the same name without that ending. The class has no fields: the tests make their own
// documents and drawings, so none depends on what another left behind.
class preview_drawing_test : public QObject {
    Q_OBJECT

  private slots:
    // Each style of a run, into the format of its text.
    void runs_take_the_format_of_their_style_data() {
        QTest::addColumn<text::preview_style>("style");
        QTest::addColumn<QString>("drawn");
        text::preview_style s;
        // The expected texts are in the form that described_run writes. A style with nothing set
        // is expected as weight 400 at 16px, with "-" for a foreground that was not set.
        QTest::newRow("the page's own") << s << "\"x\"{400 16px -}";
        // Reset before the next row, or the fields set for one row would carry over into the
        // following ones.
        s = {};
        s.bold = true;
        s.italic = true;
        QTest::newRow("bold and italic") << s << "\"x\"{700 i 16px -}";
        s = {};
        s.underline = true;
        s.strike = true;
        s.size = 19.2;
        QTest::newRow("underlined, struck through, larger") << s << "\"x\"{400 u s 19.2px -}";
        s = {};
        s.colour = 0x228B22;
        s.background = 0xFFFF00;
        QTest::newRow("coloured on a background") << s << "\"x\"{400 16px #228b22 bg#ffff00}";
        s = {};
        s.link = true;
        s.underline = true;
        s.colour = 0x0000EE;
        QTest::newRow("a link") << s << "\"x\"{400 u 16px #0000ee link}";
        s = {};
        // Qt takes the baseline offset as a percentage of the font's height, positive upwards: 33
        // for raised text, and -20 for the lowered text in the next row.
        s.baseline = text::preview_baseline::super;
        // described_run writes four significant digits, so 13.333 is expected as 13.33px.
        s.size = 13.333;
        QTest::newRow("raised, in its own size") << s << "\"x\"{400 13.33px - raised33}";
        s = {};
        s.baseline = text::preview_baseline::sub;
        QTest::newRow("lowered") << s << "\"x\"{400 16px - raised-20}";
        s = {};
        s.monospace = true;
        s.size = 13;
        QTest::newRow("monospace")
            << s << "\"x\"{400 13px - DejaVu Sans Mono,IPAGothic,Noto Sans Mono CJK JP}";
        s = {};
        // A style holds its face in code page 932, as a run holds its text. The expected list
        // starts with the named face without its quotes, has DejaVu Serif, IPAMincho and Noto
        // Serif CJK JP for the generic serif, and ends with sans families to fall back on.
        s.face = bidloom::testing::cp932("\"ＭＳ Ｐ明朝\", serif");
        QTest::newRow("faces")
            << s
            << QString::fromUtf8(
                   "\"x\"{400 16px - ＭＳ Ｐ明朝,DejaVu Serif,IPAMincho,Noto Serif CJK "
                   "JP,DejaVu Sans,IPAGothic,Noto Sans CJK JP}");
    }
    void runs_take_the_format_of_their_style() {
        QFETCH(text::preview_style, style);
        QFETCH(QString, drawn);
        QTextDocument into;
        preview_drawing drawing(into);
        drawing.draw(document({paragraph({{run("x", style)}})}));
        // The document is one paragraph of one run, so the first fragment of the first block is
        // the run under test.
        const QTextFragment fragment = into.firstBlock().begin().fragment();
        QCOMPARE(described_run(fragment), drawn);
    }

    // The face asked for where it is installed, the next one where it is not, the page's own
    // where none is.
    void faces_are_those_installed_first_data() {
        QTest::addColumn<QString>("face");
        QTest::addColumn<QString>("family");
        // These rows depend on the machine's fonts: DejaVu Serif, IPAPMincho and DejaVu Sans must
        // be installed, and "No Such Face" must not be.
        QTest::newRow("installed") << "DejaVu Serif"
                                   << "DejaVu Serif";
        QTest::newRow("the next one") << "No Such Face, IPAPMincho"
                                      << "IPAPMincho";
        QTest::newRow("none installed") << "No Such Face"
                                        << "DejaVu Sans";
    }
    void faces_are_those_installed_first() {
        QFETCH(QString, face);
        QFETCH(QString, family);
        QTextDocument into;
        preview_drawing drawing(into);
        text::preview_style style;
        // toStdString gives UTF-8 where other faces are code page 932. The two agree here because
        // the names are plain ASCII; a Japanese name would have to go through cp932.
        style.face = face.toStdString();
        drawing.draw(document({paragraph({{run("x", style)}})}));
        const QFont font = into.firstBlock().begin().fragment().charFormat().font();
        // QFontInfo tells which family Qt really matched, whereas the QFont would only repeat the
        // families asked for.
        QCOMPARE(QFontInfo(font).family(), family);
    }

    // Lines, alignment, indents and spaces of paragraphs; rules; an empty line keeps its height.
    void paragraphs_rules_and_lines() {
        text::preview_document d = document({
            paragraph({{run("中央")}, {}}, text::preview_align::center),
            rule(),
            lines({"a", "b"}),
        });
        // The spaces belong to the paragraph as a whole, while each of its lines is drawn as a
        // block. So the first block is expected with 21.44 above and 0 below, the last with 0
        // above and 21.44 below, and no gap opens between the two lines. The indents and the
        // background, in contrast, are expected on both blocks.
        d.blocks[0].paragraph.space_before = 21.44;
        d.blocks[0].paragraph.space_after = 21.44;
        d.blocks[0].paragraph.indent = 40;
        d.blocks[0].paragraph.right_indent = 40;
        d.blocks[0].paragraph.background = 0xEEEEEE;
        // Expected as rule50%. The 8 above and below the rule in the expected text are not set by
        // this test.
        d.blocks[1].rule.width = {text::preview_length::unit::percent, 50};
        // Must reach each line's block, as Qt keeps the ban on breaking lines in the block format:
        // "pre" is expected on both a and b.
        d.blocks[2].paragraph.preformatted = true;
        COMPARE_TEXT(drawn_structure(d),
                     QString::fromUtf8(
                         "align4 margins 40,40,21.44,0 bg#eeeeee empty16px \"中央\"{400 16px -}\n"
                         "align4 margins 40,40,0,21.44 bg#eeeeee empty16px\n"
                         "align4 margins 0,0,8,8 rule50% empty16px\n"
                         "align1 margins 0,0,0,0 pre empty16px \"a\"{400 16px -}\n"
                         "align1 margins 0,0,0,0 pre empty16px \"b\"{400 16px -}"));
    }

    // Markers by kind, numbers by the document (a list that starts later has hidden items before
    // it), lines of an item after its first at the item's indent, without a marker.
    void list_items_have_their_markers_and_numbers() {
        // The items a and c are parted by a deeper square item and still count as 1 and 2 of one
        // list. The item d asks for number 3 as the first of its kind, so two empty hidden items
        // are expected before it. The item e has another marker and so starts a list of its own at
        // 1.
        const text::preview_document d = document({
            item(text::preview_marker::disc, 1, 40, {{run("a")}, {run("a2")}}),
            item(text::preview_marker::square, 1, 80, {{run("b")}}),
            item(text::preview_marker::disc, 2, 40, {{run("c")}}),
            lines({"between"}),
            item(text::preview_marker::upper_roman, 3, 40, {{run("d")}}),
            item(text::preview_marker::lower_alpha, 1, 40, {{run("e")}}),
        });
        QTextDocument into;
        preview_drawing drawing(into);
        drawing.draw(d);
        QStringList seen;
        // Walks the blocks of Qt's document and not the model, so the hidden items show up too.
        // Each entry is the text, the list style with the item's number, and the left margin.
        for (QTextBlock b = into.firstBlock(); b.isValid(); b = b.next()) {
            // Null for a block outside a list, such as a2 and the line between, which is then
            // written as "-". itemNumber counts from 0, hence the 1 added below.
            QTextList* list = b.textList();
            seen << (b.isVisible() ? "" : "(hidden) ") + b.text() + " " +
                        (list ? QString("%1:%2")
                                    .arg(int(list->format().style()))
                                    .arg(list->itemNumber(b) + 1)
                              : QString("-")) +
                        " " + QString::number(b.blockFormat().leftMargin());
        }
        // The styles are Qt's enum values: -1 disc, -3 square, -5 lower-case letters, -8
        // upper-case Roman numerals.
        QCOMPARE(seen.join('|'),
                 QString("a -1:1 40|a2 - 40|b -3:1 80|c -1:2 40|between - 0|"
                         "(hidden)  -8:1 40|(hidden)  -8:2 40|d -8:3 40|e -5:1 40"));
    }

    // Cells placed by HTML's rules: a row span takes the slots below it, a column span those
    // beside it, a span stops at the table's end and before a slot that is taken; each cell in its
    // look.
    void tables_place_their_cells_in_rows_and_columns() {
        // Traced through the grid: a takes column 0 in all three rows and b takes columns 1 and 2
        // of row 0. In row 1, c falls into column 1 and d into column 2, where its row span of 0
        // runs to the table's end, two rows. In row 2, column 0 is taken, so e starts at column 1,
        // and d holds column 2, so of e's three columns one is left. The grid is 3 by 3.
        preview_block t = table({{cell({lines({"a"})}, 1, 3), cell({lines({"b"})}, 2)},
                                 {cell({lines({"c"})}), cell({lines({"d"})}, 1, 0)},
                                 {cell({lines({"e"})}, 3)}},
                                2);
        text::preview_table& model = t.table[0];
        model.padding = 5;
        model.spacing = 0;
        model.width = {text::preview_length::unit::percent, 80};
        model.align = text::preview_align::center;
        model.background = 0x00FFFF;
        model.rows[0].cells[1].background = 0xFF0000;
        // The one cell set to the top, expected as valign 4; the others are expected at 3, the
        // middle.
        model.rows[0].cells[1].vertical_align = text::preview_vertical_align::top;
        // c lies in column 1, so its width is expected as that column's constraint:
        // auto,120px,auto.
        model.rows[1].cells[0].width = {text::preview_length::unit::pixels, 120};
        // Qt needs a text block on either side of a table. The model has none there, so hidden
        // blocks are expected before and after it.
        COMPARE_TEXT(
            drawn_structure(document({t})),
            QString::fromUtf8(
                "(hidden) align1 margins 0,0,0,0 empty16px\n"
                "table 3x3 border 2 padding 5 spacing 0 width 80 align 4 bg #00ffff margins 0,0,0 "
                "columns auto,120px,auto\n"
                "cell 0,0 span 3x1 valign 3 bg - border 0\n"
                "    align1 margins 0,0,0,0 empty16px \"a\"{400 16px -}\n"
                "cell 0,1 span 1x2 valign 4 bg #ff0000 border 0\n"
                "    align1 margins 0,0,0,0 empty16px \"b\"{400 16px -}\n"
                "cell 1,1 span 1x1 valign 3 bg - border 0\n"
                "    align1 margins 0,0,0,0 empty16px \"c\"{400 16px -}\n"
                "cell 1,2 span 2x1 valign 3 bg - border 0\n"
                "    align1 margins 0,0,0,0 empty16px \"d\"{400 16px -}\n"
                "cell 2,1 span 1x1 valign 3 bg - border 0\n"
                "    align1 margins 0,0,0,0 empty16px \"e\"{400 16px -}\n"
                "(hidden) align1 margins 0,0,0,0 empty0px"));
    }

    // An image: a box of its size that holds its ALT text (a reference in it as its character);
    // without a size, as large as its ALT text, or a small box where it has none. A field: a box
    // of its size.
    void images_are_boxes_of_their_size() {
        QTextDocument into;
        preview_drawing drawing(into);
        // The two spaces inside the field's text are deliberate: both are expected back in the
        // drawn object.
        text::preview_run field = image(200, 40, "a  b");
        field.image->field = true;
        drawing.draw(document({paragraph({{run("a"), image(120, 30, "写真&#128512;"),
                                           image(0, 0, "写真"), image(0, 0, ""), field}})}));
        // Wider than the text and all the boxes together, so that the paragraph stays on one line
        // and lineAt(0) below measures the whole of it.
        into.setTextWidth(1000);
        const QTextBlock block = into.firstBlock();
        const QChar object = QChar::ObjectReplacementCharacter;
        QCOMPARE(block.text(), QString("a") + object + object + object + object);
        // Each image is one replacement character with a format of its own, so each comes out as a
        // separate fragment. After the object's type come its width, height, ALT text and whether
        // it is a field.
        QStringList runs;
        for (auto it = block.begin(); !it.atEnd(); ++it) runs << described_run(it.fragment());
        QCOMPARE(runs.join('\n'),
                 QString::fromUtf8("\"a\"{400 16px -}\n"
                                   "\"[obj]\"{400 16px - object4097 120 30 写真😀 false}\n"
                                   "\"[obj]\"{400 16px - object4097 0 0 写真 false}\n"
                                   "\"[obj]\"{400 16px - object4097 0 0  false}\n"
                                   "\"[obj]\"{400 16px - object4097 200 40 a  b true}"));
        // Laid out as wide as the boxes: the line's width is the text's and the boxes'.
        const QFontMetricsF metrics(block.begin().fragment().charFormat().font());
        // A box sized by its ALT text is that text's width plus 4; the box with neither size nor
        // text counts as 16 in the sum below. The sum may be off by less than one pixel.
        const qreal alt = metrics.horizontalAdvance(QString::fromUtf8("写真")) + 4;
        const QTextLine line = block.layout()->lineAt(0);
        QVERIFY2(qAbs(line.naturalTextWidth() -
                      (metrics.horizontalAdvance('a') + 120 + alt + 16 + 200)) < 1,
                 qPrintable(QString::number(line.naturalTextWidth())));
        // The tallest box is the field at 40, and the line must make room for it.
        QVERIFY(line.height() >= 40);
    }

    // A table wider than the page squeezes as Chromium squeezes it: each column as narrow as it
    // can be, and of the rest in proportion to how much wider it would be; where it fits, each
    // column as wide as its text. The widths Chromium gives the cells' contents, measured.
    void a_table_wider_than_the_page_squeezes_as_a_browser_does_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<double>>("chromium");
        QTest::newRow("a phone") << 375 << QList<double>{33.6, 278.6, 24.8};
        QTest::newRow("a wide window") << 2016 << QList<double>{48.0, 470.2, 32.0};
    }
    void a_table_wider_than_the_page_squeezes_as_a_browser_does() {
        QFETCH(int, width);
        QFETCH(QList<double>, chromium);
        text::preview_style bold;
        bold.bold = true;
        // A header cell's bold and centring are written into its paragraph here, since the header
        // flag by itself does not put them into the model.
        auto head = [&bold](const char* t) {
            text::preview_cell c = cell({paragraph({{run(t, bold)}}, text::preview_align::center)});
            c.header = true;
            return c;
        };
        const preview_block specs =
            table({{head("項目"), head("内容"), head("備考")},
                   {cell({lines({"サイズ"})}),
                    cell({lines({"縦10cm 横20cm 高さ5cmです。箱の大きさは少し大きめです。"})}),
                    cell({lines({"実寸"})})}},
                  1);
        QTextDocument into;
        // The width is given twice: Qt lays the document out by its text width, and the drawing
        // receives the same number before it draws.
        into.setTextWidth(width);
        preview_drawing drawing(into);
        drawing.fit_to(width);
        drawing.draw(document({specs}));
        // The table is the one block drawn, so it is the root frame's first child frame. value(0)
        // gives null when there is none, and the check below then stops the test before the
        // pointer is used.
        QTextTable* drawn = qobject_cast<QTextTable*>(into.rootFrame()->childFrames().value(0));
        QVERIFY(drawn != nullptr);
        for (int c = 0; c < 3; ++c) {
            // Row 1 holds the body cells. The block lies within the cell's padding and border, so
            // its width compares with Chromium's width of the content.
            const QTextBlock block = drawn->cellAt(1, c).firstCursorPosition().block();
            const double content = into.documentLayout()->blockBoundingRect(block).width();
            // Up to 1.5 pixels either way pass: for 33.6, a width from 32.1 to 35.1.
            QVERIFY2(
                qAbs(content - chromium[c]) <= 1.5,
                qPrintable(
                    QString("column %1: %2, Chromium %3").arg(c).arg(content).arg(chromium[c])));
        }
        // The header's words on one line each, as in Chromium.
        for (int c = 0; c < 3; ++c) {
            const QTextBlock block = drawn->cellAt(0, c).firstCursorPosition().block();
            // On the phone's width the third column gets about 24.8 pixels, too few for two
            // characters of 16 side by side, so its heading breaks into two lines. The other five
            // headings keep to one.
            QCOMPARE(block.layout()->lineCount(), c == 2 && width == 375 ? 2 : 1);
        }
    }

    // Whatever the drawing was, a drawing of the next document is the drawing of that document
    // from nothing.
    void a_drawing_that_follows_ends_as_one_from_nothing() {
        // Each of the 19 listings is followed by each, itself included, which makes 361 pairs,
        // each pair in a document of its own.
        const auto all = listings();
        for (const auto& [from_name, from] : all) {
            for (const auto& [to_name, to] : all) {
                QTextDocument into;
                preview_drawing drawing(into);
                drawing.draw(from);
                // Must be the same drawing object as for the first draw, since what it remembers
                // of that draw is what is being tested.
                drawing.draw(to);
                const QString followed = structure_of(into);
                const QString anew = drawn_structure(to);
                // Compared by hand so that a failure names the two listings as well as showing
                // both structures.
                if (followed != anew) {
                    QFAIL(qPrintable("from \"" + from_name + "\" to \"" + to_name + "\":\n" +
                                     followed + "\n--- from nothing:\n" + anew));
                }
                // And the way back.
                drawing.draw(from);
                // A third draw in the same document also shows whether the second one left the
                // drawing's own record in step with the document, which the text of the second
                // draw alone could not tell.
                QCOMPARE(structure_of(into), drawn_structure(from));
            }
        }
    }

    // A changed line of a long listing, or a changed cell of a long table: Qt's document changes
    // there and nowhere else.
    void a_change_redraws_only_what_changed() {
        // Makes documents that differ at two places at most: the line at index 1000 of 2000, and
        // the second cell of row 150 out of 300. Everything else is equal from call to call, so a
        // change reported elsewhere is needless work by the drawing.
        auto long_listing = [](const char* line, const char* cell_text) {
            text::preview_document d;
            // Starts as a paragraph without lines, which the loop fills.
            preview_block p = lines({});
            for (int k = 0; k < 2000; ++k) {
                p.paragraph.lines.push_back({run(k == 1000 ? line : "なんでもない行です")});
            }
            d.blocks.push_back(p);
            std::vector<std::vector<text::preview_cell>> rows;
            rows.reserve(300);
            for (int r = 0; r < 300; ++r) {
                rows.push_back(
                    {cell({lines({"名前"})}), cell({lines({r == 150 ? cell_text : "値"})})});
            }
            d.blocks.push_back(table(std::move(rows), 1));
            return d;
        };
        QTextDocument into;
        preview_drawing drawing(into);
        drawing.draw(long_listing("変わる前", "前"));
        struct change {
            int from, removed, added;
        };
        std::vector<change> changes;
        // Connected after the first draw, so that building the listing is not recorded. The signal
        // gives the position, the characters removed and the characters added.
        QObject::connect(&into, &QTextDocument::contentsChange,
                         [&changes](int from, int removed, int added) {
                             changes.push_back({from, removed, added});
                         });
        // Gives the recorded changes as text where one strays out of the range, so that the
        // comparison with an empty string prints them. A change reaches as far as the larger of
        // its two counts: one at 10 that removes 5 and adds 7 ends at 17 and needs a range up to
        // at least 17.
        auto changed_within = [&changes](int from, int to) {
            QString all;
            bool within = !changes.empty();
            for (const change& c : changes) {
                all += QString(" (%1 %2 %3)").arg(c.from).arg(c.removed).arg(c.added);
                within = within && c.from >= from && c.from + std::max(c.removed, c.added) <= to;
            }
            // Forgets what was checked, so that the next draw is judged by its own changes.
            changes.clear();
            return within ? QString() : all;
        };
        const int size = into.characterCount();
        drawing.draw(long_listing("変わった後です", "前"));
        // The line grows from 4 characters to 7, hence 3 more in the whole document.
        QCOMPARE(into.characterCount(), size + 3);
        // The long paragraph comes first and each of its lines is a block, so the block's number
        // equals the line's index.
        const QTextBlock line = into.findBlockByNumber(1000);
        QCOMPARE(line.text(), QString::fromUtf8("変わった後です"));
        // From the end of the line before, which Qt takes away with a line.
        QCOMPARE(changed_within(line.position() - 1, line.position() + line.length()), QString());

        // Keeps the line as it was last drawn, so the cell is the only difference.
        drawing.draw(long_listing("変わった後です", "後の値"));
        QTextTable* table = nullptr;
        for (QTextFrame* frame : into.rootFrame()->childFrames()) {
            // Takes the last table among the root's frames; the listing has just one.
            table = qobject_cast<QTextTable*>(frame);
        }
        QVERIFY(table != nullptr);
        const QTextTableCell cell = table->cellAt(150, 1);
        QCOMPARE(cell.firstCursorPosition().block().text(), QString::fromUtf8("後の値"));
        // One position more on each side of the cell's text takes in the separators at its edges.
        QCOMPARE(changed_within(cell.firstPosition() - 1, cell.lastPosition() + 1), QString());
        // Small changes are not enough: the document must also end equal to one drawn from
        // nothing.
        QCOMPARE(structure_of(into), drawn_structure(long_listing("変わった後です", "後の値")));
    }
};

int main(int argc, char** argv) {
    // Fonts and text layout need a QGuiApplication to exist before the tests run; no widgets are
    // used here, so a QApplication is not needed.
    QGuiApplication application(argc, argv);
    preview_drawing_test test;
    return QTest::qExec(&test, argc, argv);
}

#include "preview_drawing_test.moc"
