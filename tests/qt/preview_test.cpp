// The preview window of the Qt layer, opened as the seller opens it (a right press on MAINFORM's
// background, a click on "プレビュー(&P)"): a window of its own that MAINFORM owns, drawn in the
// styles that the parser gives, drawn anew after the box and the title changed, as wide as a phone
// at its check item, listing its warnings and what it leaves out, and taking no part in MAINFORM's
// events. On Qt's offscreen platform and on an X display (scripts/test provides one; the program
// skips without).

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <cstdio>
#include <memory>

#include "app/run.hpp"
#include "form/description/captions.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/qt/preview.hpp"
#include "platform/qt/preview_drawing.hpp"
#include "platform/qt/preview_reading.hpp"
#include "platform/qt/window.hpp"
#include "tests/qt/preview_documents.hpp"
#include "tests/qt/qt_testing.hpp"
#include "tests/qt/seller_at_window.hpp"
#include "text/preview_document.hpp"
#include "text/testing/cp932.hpp"

namespace fs = std::filesystem;
namespace platform = bidloom::platform;
namespace form = bidloom::form;
using bidloom::qt_testing::seller_at_window;
using bidloom::qt_testing::test_services;
using bidloom::testing::cp932;
namespace text = bidloom::text;

namespace {

// What the preview drew: a line of text a line, "text colour weight size" a run of one look, with
// "i", "u", "s" after it for italic, underlined and struck through.
QString described(const QTextDocument& document) {
    const platform::qt::drawn_text drawn = platform::qt::drawn_characters(document);
    QStringList lines;
    for (int n = 0; n < drawn.lines; ++n) lines << QString();
    QString run;
    QString look;
    int line = -1;
    auto end_run = [&] {
        if (line < 0) return;
        QString& out = lines[line];
        if (!out.isEmpty()) out += " | ";
        out += run + " " + look;
    };
    for (const platform::qt::drawn_character& c : drawn.characters) {
        QString this_look =
            QString("%1 %2 %3")
                .arg(c.colour.value_or(QColor(Qt::black)).name(), QString::number(c.weight),
                     QString::number(std::round(c.pixels * 100) / 100));
        if (c.italic) this_look += " i";
        if (c.underline) this_look += " u";
        if (c.strike) this_look += " s";
        if (c.line != line || this_look != look) {
            end_run();
            run.clear();
            line = c.line;
            look = this_look;
        }
        run += QString::fromUcs4(&c.code, 1);
    }
    end_run();
    return lines.join("\n");
}

QTextEdit* as_view(QWidget* preview) {
    return platform::qt::preview_text_view(preview);
}

QString drawn(QWidget* preview) {
    QTextEdit* view = as_view(preview);
    return view == nullptr ? QString("(no preview)") : described(*view->document());
}

QStringList warnings_shown(QWidget* preview) {
    QStringList out;
    QListWidget* list = platform::qt::preview_warnings(preview);
    if (list == nullptr || list->isHidden()) return out;
    for (int k = 0; k < list->count(); ++k) out << list->item(k)->text();
    return out;
}

QString unicode(std::string_view cp932_text) {
    return QString::fromStdU16String(platform::cp932_to_utf16(cp932_text));
}

// A right press on MAINFORM's background opens its menu; returns it, nullptr if none came up.
QMenu* open_background_menu(QWidget* form) {
    QTest::mousePress(form->windowHandle(), Qt::RightButton, {}, QPoint(300, 250));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || !QTest::qWaitForWindowExposed(menu)) return nullptr;
    QTest::mouseRelease(form->windowHandle(), Qt::RightButton, {}, QPoint(300, 250));
    return menu;
}

// The seller chooses "プレビュー(&P)" in the background menu with the mouse.
bool choose_preview(QWidget* form) {
    QMenu* menu = open_background_menu(form);
    if (menu == nullptr) return false;
    const QList<QAction*> items = menu->actions();
    if (items.size() != 2 || items[1]->text() != QString::fromUtf16(u"プレビュー(&P)"))
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(items[1]).center());
    QCoreApplication::processEvents();
    return QApplication::activePopupWidget() == nullptr;
}

// The HTML of a fixed prefix and the box's text as it stands, counting how often it is asked; as
// slow as a large listing's redraw where `slow_ms` says so.
struct counting_source final : platform::preview_source {
    std::string prefix;
    int asked = 0;
    unsigned long slow_ms = 0;
    std::string preview_html(std::string_view box_text) override {
        ++asked;
        if (slow_ms > 0) QThread::msleep(slow_ms);
        return prefix + std::string(box_text);
    }
};

}  // namespace

class preview_test : public QObject {
    Q_OBJECT

    std::unique_ptr<platform::qt::window> window_;
    bidloom::qt_testing::recording_sink sink_;
    counting_source source_;

    QWidget* form_widget() { return window_->widget(window_->form()); }
    QWidget* control(const char* name) { return window_->widget(window_->control(name)); }
    // Every text of MAINFORM, the title first.
    std::vector<std::string> texts() {
        std::vector<std::string> all{window_->get_text(window_->form())};
        for (const form::control_description& c : form::mainform.controls) {
            all.push_back(window_->get_text(window_->control(c.name)));
        }
        return all;
    }
    // The controls that a round of Tab presses from the edit box reaches, in order.
    QStringList tab_round() {
        QStringList reached;
        control("ED_FORM")->setFocus();
        for (std::size_t i = 0; i <= form::mainform.controls.size(); ++i) {
            QTest::keyClick(form_widget()->windowHandle(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            reached << (focus != nullptr ? focus->objectName() : QString("(none)"));
        }
        return reached;
    }
    void open_window() {
        window_ = std::make_unique<platform::qt::window>();
        sink_.events.clear();
        source_ = counting_source{};
        window_->attach(sink_);
        window_->attach_preview(source_);
        QVERIFY(QTest::qWaitForWindowExposed(form_widget()));
        form_widget()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_widget()));
        window_->give_focus(window_->control("ED_FORM"));
        window_->process_pending();
    }

  private slots:
    void cleanup() { window_.reset(); }

    void the_item_opens_one_resizable_window_of_its_own_that_mainform_owns() {
        open_window();
        const QRect form_place = form_widget()->frameGeometry();
        QVERIFY(window_->preview_window() == nullptr);
        QVERIFY(choose_preview(form_widget()));
        QWidget* preview = window_->preview_window();
        QVERIFY(preview != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        QCOMPARE(preview->windowTitle(), QString::fromUtf16(u"プレビュー"));
        QVERIFY(preview->isWindow());
        QCOMPARE(preview->parentWidget(), form_widget());
        QVERIFY(preview->windowHandle() != form_widget()->windowHandle());
        QCOMPARE(preview->windowHandle()->transientParent(), form_widget()->windowHandle());
        // Beside MAINFORM where the screen has room for it, and on the screen; MAINFORM keeps
        // its place, its size and the keyboard.
        const QRect place = preview->geometry();
        const QRect client = form_widget()->geometry();
        const QRect screen = form_widget()->screen()->availableGeometry();
        QVERIFY(screen.contains(place));
        QCOMPARE(place.top(), client.top());
        QCOMPARE(place.height(), client.height());
        if (screen.right() > form_place.right() + preview->frameGeometry().width()) {
            QVERIFY(preview->frameGeometry().left() > form_place.right());
        } else {
            QCOMPARE(place.right(), screen.right());
        }
        QCOMPARE(form_widget()->frameGeometry(), form_place);
        QCOMPARE(QApplication::focusWidget(), control("ED_FORM"));
        // Resizable, as a window manager asks it.
        QVERIFY(preview->minimumWidth() < preview->maximumWidth());
        QVERIFY(preview->minimumHeight() < preview->maximumHeight());
        preview->windowHandle()->resize(640, 500);
        QTRY_COMPARE(preview->size(), QSize(640, 500));
        QCOMPARE(form_widget()->frameGeometry(), form_place);

        // Chosen again, the same window; closed, it is only hidden, and the item shows it again.
        QVERIFY(choose_preview(form_widget()));
        QCOMPARE(window_->preview_window(), preview);
        QVERIFY(preview->windowHandle()->close());
        window_->process_pending();
        QVERIFY(preview->isHidden());
        QVERIFY(window_->form_exists());
        QVERIFY(choose_preview(form_widget()));
        QCOMPARE(window_->preview_window(), preview);
        QVERIFY(preview->isVisible());

        // It goes with MAINFORM.
        QPointer<QWidget> gone = preview;
        QVERIFY(form_widget()->windowHandle()->close());
        window_->process_pending();
        QVERIFY(gone.isNull());
        QVERIFY(window_->preview_window() == nullptr);
    }

    // The events, texts and Tab ring of MAINFORM with and without the preview: the same.
    void mainform_raises_the_same_events_and_keeps_its_texts_and_tab_ring() {
        open_window();
        const std::vector<std::string> before = texts();
        const QStringList ring = tab_round();
        sink_.events.clear();
        control("ED_FORM")->setFocus();
        window_->process_pending();
        sink_.events.clear();

        // The menu shut with Escape, against the menu with the item chosen.
        QMenu* menu = open_background_menu(form_widget());
        QVERIFY(menu != nullptr);
        QTest::keyClick(menu, Qt::Key_Escape);
        window_->process_pending();
        const std::vector<std::string> menu_alone = sink_.events;
        sink_.events.clear();
        QVERIFY(choose_preview(form_widget()));
        window_->process_pending();
        QCOMPARE(sink_.input_events(), std::vector<std::string>{});
        QCOMPARE(QApplication::activeWindow(), form_widget());
        QCOMPARE(QApplication::focusWidget(), control("ED_FORM"));
        // On an X display the preview comes up without taking the keyboard, so that not even the
        // box's own focus events differ; Qt's offscreen platform activates it all the same first.
        if (QGuiApplication::platformName() == "xcb") QCOMPARE(sink_.events, menu_alone);
        QCOMPARE(texts(), before);
        QVERIFY(window_->preview_window()->isVisible());

        // Typing with the preview open: the box's own events, one CHANGE a key, as ever.
        sink_.events.clear();
        QTest::keyClick(form_widget()->windowHandle(), 'a');
        QTest::keyClick(form_widget()->windowHandle(), 'b');
        window_->process_pending();
        QCOMPARE(sink_.events, (std::vector<std::string>{"ED_FORM CHANGE", "ED_FORM CHANGE"}));
        QCOMPARE(drawn(window_->preview_window()), QString("ab #000000 400 16"));
        QCOMPARE(tab_round(), ring);

        // Keys, presses and closing in the preview: no event at all, and the box keeps the
        // keyboard.
        control("ED_FORM")->setFocus();
        window_->process_pending();
        sink_.events.clear();
        QWidget* preview = window_->preview_window();
        auto* view = as_view(preview);
        QTest::mouseClick(view->viewport(), Qt::LeftButton);
        QTest::mouseClick(view->viewport(), Qt::RightButton);
        QTest::keyClick(preview->windowHandle(), Qt::Key_Tab);
        QTest::keyClick(preview->windowHandle(), Qt::Key_Return);
        QTest::keyClick(preview->windowHandle(), 'x');
        QVERIFY(preview->windowHandle()->close());
        window_->process_pending();
        QCOMPARE(sink_.events, std::vector<std::string>{});
        QCOMPARE(QApplication::focusWidget(), control("ED_FORM"));
        QCOMPARE(window_->get_text(window_->control("ED_FORM")), std::string("ab"));
        QVERIFY(window_->form_exists());
    }

    // The program's code changes the box and the title in a handler; the preview asks for its
    // HTML once that code has returned, once for all the changes, and not at all while closed.
    void the_preview_is_drawn_anew_once_after_the_box_or_the_title_changed() {
        open_window();
        window_->set_text(window_->control("ED_FORM"), "x");
        QVERIFY(choose_preview(form_widget()));
        QCOMPARE(source_.asked, 1);
        QCOMPARE(drawn(window_->preview_window()), QString("x #000000 400 16"));

        source_.prefix = "<B>T</B>";
        window_->set_text(window_->form(), cp932("Lotwright(Light) Ver1.0 ［ＨＴＭＬモード］"));
        window_->set_text(window_->control("ED_FORM"), "a");
        window_->set_text(window_->control("ED_FORM"), "ab");
        QCOMPARE(source_.asked, 1);
        window_->process_pending();
        QCOMPARE(source_.asked, 2);
        QCOMPARE(drawn(window_->preview_window()), QString("T #000000 700 16 | ab #000000 400 16"));

        // The title alone: the mode may have changed.
        source_.prefix = "<FONT COLOR=\"#FF0000\">";
        window_->set_text(window_->form(), cp932("Lotwright(Light) Ver1.0 ［ＴＥＸＴモード］"));
        window_->process_pending();
        QCOMPARE(source_.asked, 3);
        QCOMPARE(drawn(window_->preview_window()), QString("ab #ff0000 400 16"));

        QVERIFY(window_->preview_window()->windowHandle()->close());
        window_->set_text(window_->control("ED_FORM"), "abc");
        window_->process_pending();
        QCOMPARE(source_.asked, 3);
        QVERIFY(choose_preview(form_widget()));
        QCOMPARE(drawn(window_->preview_window()), QString("abc #ff0000 400 16"));
    }

    // HTML written by hand, through the parser into the window: tags in any case, bold and
    // colour crossing, references, a tag that draws nothing, and no line after the last "<BR>".
    void hand_written_html_is_drawn_as_a_browser_draws_it_data() {
        QTest::addColumn<std::string>("html");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("drawn");
        QTest::newRow("crossing spans")
            << cp932(
                   "<big>＋<font color=\"#ff0000\">赤<b>太</font>字</b></big><BR>⏎␊"
                   "&amp;&lt;&#128512;<br>⏎␊<BR>⏎␊<u>x</u><BR>⏎␊")
            << 4
            << QString::fromUtf16(
                   u"＋ #000000 400 19.2 | 赤 #ff0000 400 19.2 | "
                   u"太 #ff0000 700 19.2 | 字 #000000 700 19.2\n"
                   u"&<\U0001F600 #000000 400 16\n\nx #000000 400 16 u");
        QTest::newRow("a blank line at the end")
            << cp932("a<BR>⏎␊<BR>⏎␊") << 2 << QString("a #000000 400 16\n");
        QTest::newRow("nothing") << std::string() << 0 << QString();
    }
    void hand_written_html_is_drawn_as_a_browser_draws_it() {
        QFETCH(std::string, html);
        QFETCH(int, lines);
        QFETCH(QString, drawn);
        open_window();
        source_.prefix = html;
        QVERIFY(choose_preview(form_widget()));
        const QTextDocument& document = *as_view(window_->preview_window())->document();
        QCOMPARE(platform::qt::drawn_characters(document).lines, lines);
        QCOMPARE(described(document), drawn);
    }

    // Runs as the parser gives them, into the document's formats: weight, colour, size, lines.
    void each_run_reaches_the_document_in_its_style() {
        using bidloom::qt_testing::reference;
        using bidloom::qt_testing::run;
        auto style = [](bool bold, double size, std::optional<std::uint32_t> colour) {
            text::preview_style s;
            s.bold = bold;
            s.size = size;
            s.colour = colour;
            return s;
        };
        const text::preview_style plain;
        const text::preview_style big = style(false, 16 * 1.2, std::nullopt);
        const text::preview_style bigger = style(false, 16 * 1.2 * 1.2, std::nullopt);
        const text::preview_style red = style(false, 16, 0xFF0000);
        const text::preview_style red_bold = style(true, 16, 0xFF0000);
        const text::preview_style bold = style(true, 16, std::nullopt);
        const text::preview_document drawn_document =
            bidloom::qt_testing::document({bidloom::qt_testing::paragraph({
                {run("大きい", big)},
                {run("赤", red), run("赤太", red_bold), run("太", bold),
                 reference(U'\U0001F600', bold), run(" 並", plain)},
                {},
                {run("特大 ", bigger), reference(U'&', bigger)},
            })});
        QTextDocument document;
        platform::qt::preview_drawing drawing(document);
        drawing.draw(drawn_document);
        QCOMPARE(document.blockCount(), 4);
        QCOMPARE(described(document),
                 QString::fromUtf16(u"大きい #000000 400 19.2\n"
                                    u"赤 #ff0000 400 16 | 赤太 #ff0000 700 16 | "
                                    u"太\U0001F600 #000000 700 16 |  並 #000000 400 16\n"
                                    u"\n"
                                    u"特大 & #000000 400 23.04"));

        // As Qt will draw it: the formats themselves, and the face that they resolve to.
        const QTextBlock second = document.findBlockByNumber(1);
        const QTextCharFormat red_bold_format = (++second.begin()).fragment().charFormat();
        QCOMPARE(red_bold_format.fontWeight(), 700);
        QCOMPARE(red_bold_format.foreground().color(), QColor(0xFF, 0x00, 0x00));
        const QTextCharFormat big_format = document.firstBlock().begin().fragment().charFormat();
        QCOMPARE(big_format.fontWeight(), 400);
        QVERIFY(qFuzzyCompare(big_format.fontPointSize(), 14.4));
        QFont base = document.defaultFont();
        // Chromium's own faces for a page that names none.
        QCOMPARE(QFontInfo(base).family(), QString("DejaVu Sans"));
        const QScreen* screen = QGuiApplication::primaryScreen();
        QCOMPARE(QFontInfo(base).pixelSize(), qRound(16 * screen->logicalDotsPerInchY() / 96));
    }

    // "スマホ幅" lays the listing out 375 CSS pixels wide, as a phone's browser does: a long line
    // wraps into more lines, a table as wide as the page squeezes to fit; unchecked, the window's
    // own width. A click on it raises no event and leaves the keyboard in the box.
    void the_phone_width_lays_the_listing_out_as_wide_as_a_phone() {
        open_window();
        std::string html;
        for (int k = 0; k < 40; ++k) html += cp932("送料無料でお届けします。");
        html += cp932("<TABLE BORDER=1 WIDTH=\"100%\"><TR><TD>色</TD><TD>黒</TD></TR></TABLE>");
        source_.prefix = html;
        QVERIFY(choose_preview(form_widget()));
        QWidget* preview = window_->preview_window();
        preview->windowHandle()->resize(900, 500);
        QTRY_COMPARE(preview->width(), 900);
        QTextEdit* view = as_view(preview);
        QCheckBox* phone = platform::qt::preview_phone_width(preview);
        QVERIFY(phone != nullptr && phone->isVisible() && !phone->isChecked());
        QCOMPARE(phone->text(), QString::fromUtf16(u"スマホ幅"));
        auto table_width = [view] {
            for (QTextFrame* frame : view->document()->rootFrame()->childFrames())
                return view->document()->documentLayout()->frameBoundingRect(frame).width();
            return 0.0;
        };
        QTRY_COMPARE(view->document()->textWidth(), qreal(view->viewport()->width()));
        const int wide = platform::qt::drawn_characters(*view->document()).lines;
        const qreal wide_table = table_width();
        QVERIFY2(wide_table > 800, qPrintable(QString::number(wide_table)));

        control("ED_FORM")->setFocus();
        window_->process_pending();
        sink_.events.clear();
        QTest::mouseClick(phone, Qt::LeftButton, {}, QPoint(8, phone->height() / 2));
        window_->process_pending();
        QVERIFY(phone->isChecked());
        QCOMPARE(view->document()->textWidth(), qreal(platform::qt::phone_width_pixels));
        const int narrow = platform::qt::drawn_characters(*view->document()).lines;
        // 480 characters of 16 pixels: 9 or 10 a line at 359 pixels, about 53 on 884.
        QVERIFY2(narrow > 2 * wide, qPrintable(QString("%1 %2").arg(narrow).arg(wide)));
        QVERIFY2(table_width() <= 375 - 2 * 8 + 1, qPrintable(QString::number(table_width())));
        QCOMPARE(sink_.events, std::vector<std::string>{});
        QCOMPARE(QApplication::focusWidget(), control("ED_FORM"));

        QTest::mouseClick(phone, Qt::LeftButton, {}, QPoint(8, phone->height() / 2));
        QVERIFY(!phone->isChecked());
        QTRY_COMPARE(view->document()->textWidth(), qreal(view->viewport()->width()));
        QCOMPARE(platform::qt::drawn_characters(*view->document()).lines, wide);
    }

    // The warnings of the document under the drawing, in the order of their lines, each naming
    // its line; they follow the typing, and without any there is no list.
    void warnings_are_listed_under_the_preview() {
        open_window();
        window_->set_text(window_->control("ED_FORM"), "a");
        QVERIFY(choose_preview(form_widget()));
        QWidget* preview = window_->preview_window();
        QVERIFY(platform::qt::preview_warnings(preview)->isHidden());
        const std::string html = cp932(
            "一行目<BR>⏎␊サイズ展開 <S> <M> <L> の３種類<BR>⏎␊<FONT COLOR=\"bleu\">青</FONT>");
        window_->set_text(window_->control("ED_FORM"), html);
        window_->process_pending();
        QStringList expected;
        bool names_line_2 = false;
        for (const text::preview_warning& w : text::preview_document_of(html).warnings) {
            expected << unicode(text::preview_warning_text(w));
            names_line_2 =
                names_line_2 || (w.line == 2 && w.is == text::preview_warning::kind::left_open);
        }
        QVERIFY(names_line_2);
        QCOMPARE(warnings_shown(preview), expected);
        QVERIFY(platform::qt::preview_warnings(preview)->isVisible());
        QVERIFY(platform::qt::preview_warnings(preview)->height() > 0);

        window_->set_text(window_->control("ED_FORM"), "b");
        window_->process_pending();
        QVERIFY(platform::qt::preview_warnings(preview)->isHidden());
        QCOMPARE(drawn(preview), QString("b #000000 400 16"));
    }

    // A listing longer than the preview draws: its first lines, and a line that says how many
    // more there are; a shorter one, all of it and no such line.
    void a_long_listing_is_drawn_up_to_its_most_lines() {
        open_window();
        std::string html;
        for (std::size_t k = 0; k < platform::qt::preview_most_lines + 25; ++k) html += "x<BR>\r\n";
        source_.prefix = html;
        QVERIFY(choose_preview(form_widget()));
        QWidget* preview = window_->preview_window();
        QLabel* left_out = platform::qt::preview_left_out(preview);
        QVERIFY(left_out->isVisible());
        QCOMPARE(left_out->text(), unicode(text::preview_left_out_text(25)));
        const platform::qt::drawn_text drawn =
            platform::qt::drawn_characters(*as_view(preview)->document());
        QCOMPARE(drawn.characters.size(), platform::qt::preview_most_lines);

        source_.prefix = "x<BR>\r\n";
        window_->set_text(window_->form(), "title");
        // After a long redraw the next one waits as long.
        QTRY_VERIFY(left_out->isHidden());
        QCOMPARE(platform::qt::drawn_characters(*as_view(preview)->document()).characters.size(),
                 std::size_t{1});
    }

    // While a redraw takes longer than keys come, the keys that come meanwhile are drawn
    // together; the drawing ends as the box does.
    void keys_that_come_faster_than_a_redraw_are_drawn_together() {
        open_window();
        source_.slow_ms = 200;
        QVERIFY(choose_preview(form_widget()));
        QCOMPARE(source_.asked, 1);
        const QString typed = "abcdefghij";
        for (const QChar c : typed) {
            QTest::keyClick(form_widget()->windowHandle(), c.toLatin1());
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE_WITH_TIMEOUT(drawn(window_->preview_window()), typed + " #000000 400 16",
                                  10000);
        QVERIFY2(source_.asked < 1 + typed.size() / 2, qPrintable(QString::number(source_.asked)));
    }

    // The page's look in the window: black type on white, the colours drawn.
    void the_window_draws_on_white_in_the_runs_colours() {
        open_window();
        window_->set_text(window_->control("ED_FORM"), cp932("■■■■"));
        source_.prefix = "<FONT COLOR=\"#0000FF\">";
        QVERIFY(choose_preview(form_widget()));
        QWidget* preview = window_->preview_window();
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        const QImage picture = as_view(preview)->viewport()->grab().toImage();
        QCOMPARE(picture.pixelColor(2, 2), QColor(Qt::white));
        bool blue = false;
        for (int y = 0; y < 40 && !blue; ++y) {
            for (int x = 0; x < 100 && !blue; ++x)
                blue = picture.pixelColor(x, y) == QColor(Qt::blue);
        }
        QVERIFY2(blue, "no pixel of the run's colour");
    }

    // The whole program: in TEXT mode the preview shows what Execute and 変換 would give, without
    // touching the box; it follows the typing, Execute and 変換; closed, the program goes on;
    // closing MAINFORM ends it and the preview with it.
    void the_program_previews_both_modes_and_ends_as_before() {
        const fs::path folder =
            fs::temp_directory_path() /
            ("bidloom-qt-preview-" + std::to_string(QCoreApplication::applicationPid()));
        fs::create_directories(folder);
        seller_at_window seller;
        test_services services(folder);
        QWidget* form = seller.window.widget(seller.window.form());
        QVERIFY(QTest::qWaitForWindowExposed(form));
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        auto step = [&seller](std::function<void()> action) {
            seller.steps.push_back(std::move(action));
        };
        // What the seller sees once the window has drawn what is due.
        auto seen = [&seller] {
            QCoreApplication::processEvents();
            return drawn(seller.window.preview_window());
        };
        auto type_japanese = [](const char* utf8) {
            QInputMethodEvent commit;
            commit.setCommitString(QString::fromUtf8(utf8));
            QApplication::sendEvent(QApplication::focusObject(), &commit);
        };
        QPointer<QWidget> preview;

        step([&] { type_japanese("＃太字＃です"); });
        step([&] {
            QVERIFY(choose_preview(form));
            preview = seller.window.preview_window();
        });
        step([&] {
            QCOMPARE(seen(), QString("太字 #000000 700 16 | です #000000 400 16"));
            QCOMPARE(seller.text("ED_FORM"), cp932("＃太字＃です"));
            QCOMPARE(seller.title(), cp932("Lotwright(Light) Ver1.0 ［ＴＥＸＴモード］"));
            QCOMPARE(QApplication::focusWidget(), seller.widget("ED_FORM"));
            QTest::keyClick(seller.qwindow(), Qt::Key_Return);
            type_japanese("＋大");
        });
        step([&] {
            QCOMPARE(seen(), QString("太字 #000000 700 16 | です #000000 400 16\n"
                                     "大 #000000 400 19.2"));
            QTest::mouseClick(seller.widget("BT_1"), Qt::LeftButton);  // Execute
        });
        step([&] {
            // HTML mode shows the box as it stands: the marks wait for 変換.
            QCOMPARE(seller.text("ED_FORM"), cp932("＃太字＃です<BR>⏎␊＋大<BR>⏎␊"));
            QCOMPARE(seen(), QString("＃太字＃です #000000 400 16\n＋大 #000000 400 16"));
            QTest::mouseClick(seller.widget("T_CNVGO"), Qt::LeftButton);
        });
        step([&] {
            QCOMPARE(seen(), QString("太字 #000000 700 16 | です #000000 400 16\n"
                                     "大 #000000 400 19.2"));
            QVERIFY(preview->windowHandle()->close());
        });
        step([&] {
            QVERIFY(preview->isHidden());
            QTest::mouseClick(seller.widget("T_CNVNG"), Qt::LeftButton);  // 取消
        });
        step([&] {
            QCOMPARE(seller.text("ED_FORM"), cp932("＃太字＃です<BR>⏎␊＋大<BR>⏎␊"));
            QVERIFY(choose_preview(form));
            QCOMPARE(seen(), QString("＃太字＃です #000000 400 16\n＋大 #000000 400 16"));
            QVERIFY(form->windowHandle()->close());
        });
        QCOMPARE(bidloom::app::run(seller, services, {}), 0);
        QVERIFY(!seller.ran_out_of_steps);
        QVERIFY(seller.steps.empty());
        QVERIFY(preview.isNull());
        QVERIFY(!fs::exists(folder / std::string(form::html_file_name)));
        fs::remove_all(folder);
    }
};

int main(int argc, char** argv) {
    // On the X platform the window needs a display; without one the cases are skipped.
    if (qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("xcb")) &&
        qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::puts("skipped: no X display (DISPLAY is unset)");
        return 77;
    }
    QApplication application(argc, argv);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);  // as QTEST_MAIN has it
    preview_test test;
    return QTest::qExec(&test, argc, argv);
}

#include "preview_test.moc"
