// The whole program on the Qt window layer: app::run with MAINFORM's real widgets, the seller's
// input as real mouse, key and input-method events, real files and Qt's clipboard. The seller's
// steps are played one at a time whenever the program waits for input.

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "app/run.hpp"
#include "form/description/captions.hpp"
#include "platform/qt/services.hpp"
#include "platform/qt/window.hpp"
#include "tests/qt/qt_testing.hpp"
#include "tests/qt/seller_at_window.hpp"
#include "text/marks.hpp"
#include "text/testing/cp932.hpp"

namespace fs = std::filesystem;
namespace platform = bidloom::platform;
using bidloom::qt_testing::file_content;
using bidloom::qt_testing::seller_at_window;
using bidloom::qt_testing::test_services;
using bidloom::testing::cp932;

// Lets QVariant hold a std::string, which the data-driven test needs: QTest::addColumn and QFETCH
// pass the "file" column through the meta-type system.
Q_DECLARE_METATYPE(std::string)

namespace {

QString clipboard_text() {
    return QGuiApplication::clipboard()->text();
}

// Expected clipboard text is compared as Unicode and written with real \r\n, while expected file
// and control contents are code page 932 bytes from cp932(), whose ⏎␊ stands for the same two
// characters.
QString unicode(std::string_view readable) {
    return QString::fromUtf8(readable.data(), static_cast<qsizetype>(readable.size()));
}

}  // namespace

class program_test : public QObject {
    Q_OBJECT

    fs::path folder_;
    std::unique_ptr<seller_at_window> seller_;
    std::unique_ptr<test_services> services_;

    // Blocks until the program ends and returns its exit code, so a test queues its steps first
    // and checks the files and the clipboard afterwards. The empty default names no file to load.
    int run(const std::string& argument = {}) {
        return bidloom::app::run(*seller_, *services_, argument);
    }
    // Only queues the action; it is played later, inside run(). Locals captured by reference must
    // therefore outlive run(), and a value that an early step fills in can be read by a later one.
    void step(std::function<void()> action) { seller_->steps.push_back(std::move(action)); }
    void click(const char* control) {
        // The widget is looked up when the step is played, not when it is queued. The name is kept
        // as a bare pointer, which is enough for the string literals passed here.
        step([this, control] { QTest::mouseClick(seller_->widget(control), Qt::LeftButton); });
    }
    void double_click(const char* control) {
        step([this, control] { QTest::mouseDClick(seller_->widget(control), Qt::LeftButton); });
    }
    // Plain keys on the keyboard, and Japanese through the input method.
    void type(const char* keys) {
        // The whole string is one step. The keys go to the window and not to a named control, so
        // they land in whatever has the focus at that moment; a newline is sent as the Return key.
        step([this, keys] {
            for (const char* key = keys; *key != '\0'; ++key) {
                if (*key == '\n') {
                    QTest::keyClick(seller_->qwindow(), Qt::Key_Return);
                } else {
                    QTest::keyClick(seller_->qwindow(), *key);
                }
            }
        });
    }
    void type_japanese(const char* utf8) {
        step([utf8] {
            // First the uncommitted composition, then the commit, as an input method sends them.
            // The second event has an empty composition string, so the provisional text is
            // replaced by the committed text and not doubled.
            QInputMethodEvent composing(QString::fromUtf8(utf8), {});
            QApplication::sendEvent(QApplication::focusObject(), &composing);
            QInputMethodEvent commit;
            commit.setCommitString(QString::fromUtf8(utf8));
            QApplication::sendEvent(QApplication::focusObject(), &commit);
        });
    }
    // Checks are queued like input, so they see the state left by the steps before them. A
    // QCOMPARE or QVERIFY that fails here marks the test as failed but returns from its lambda
    // only; the later steps are still played and the program can still reach its end.
    void check(std::function<void()> assertions) { step(std::move(assertions)); }
    fs::path output(std::string_view name) const { return folder_ / std::string(name); }

  private slots:
    // QtTest calls this before each test function and before each row of a data-driven one, so no
    // text, file or schedule carries over.
    void init() {
        // The process id keeps test programs that run at the same time out of each other's folder;
        // removing the folder first clears what an interrupted run with the same id may have left.
        folder_ = fs::temp_directory_path() /
                  ("bidloom-qt-program-" + std::to_string(QCoreApplication::applicationPid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        seller_ = std::make_unique<seller_at_window>();
        services_ = std::make_unique<test_services>(folder_);
        // The simulated mouse and keys need a window that is really on the screen, so the test
        // waits for it before playing input.
        QVERIFY(QTest::qWaitForWindowExposed(seller_->window.widget(seller_->window.form())));
        // A known marker: a test that finds "before" at its end has shown that the program left
        // the clipboard alone.
        QGuiApplication::clipboard()->setText("before");
    }
    // The window and the services go before the folder that the services were given. This runs
    // after a failed test as well.
    void cleanup() {
        seller_.reset();
        services_.reset();
        fs::remove_all(folder_);
    }

    void the_road_of_a_listing_ends_with_the_transfer() {
        check([this] {
            QCOMPARE(seller_->title(), cp932("Lotwright(Light) Ver1.0 ［ＴＥＸＴモード］"));
            QCOMPARE(seller_->text("T_TODAY"), cp932(" 7月24日(火)"));
            // The closing day is today plus the length: Tuesday 24 July and 5 days give Sunday 29
            // July.
            QCOMPARE(seller_->text("T_EDDAY"), cp932(" 7月29日(日)"));
            QCOMPARE(seller_->text("T_CTDAY"), cp932(" 5日"));
            QCOMPARE(QApplication::focusWidget(), seller_->widget("ED_FORM"));
        });
        type("abc\n");
        // The second byte of ソ in Shift-JIS is 5C, the code of a backslash, so this letter shows
        // up code that treats the text byte by byte.
        type_japanese("日本語ソ");
        click("BT_1");
        check([this] {
            // Executing puts <BR> and a line break at the end of both lines, also after the last
            // one, which was typed without a break.
            QCOMPARE(seller_->text("ED_FORM"), cp932("abc<BR>⏎␊日本語ソ<BR>⏎␊"));
            QCOMPARE(seller_->title(), cp932("Lotwright(Light) Ver1.0 ［ＨＴＭＬモード］"));
            QCOMPARE(seller_->text("BT_1"), std::string(bidloom::form::confirm_caption));
            QCOMPARE(seller_->text("BT_2"), std::string(bidloom::form::back_to_text_caption));
            QCOMPARE(seller_->text("T_MSG"), std::string(bidloom::form::html_mode_message));
            QVERIFY(seller_->widget("T_CNVGO")->isVisible());
            QVERIFY(seller_->widget("T_CNVNG")->isVisible());
            // The answer must be waiting before the click that opens the box: the box runs its own
            // event loop, and the click's handling does not end until the box is closed.
            bidloom::qt_testing::answer_next_box(QMessageBox::No);
        });
        click("BT_1");
        check([this] {
            // Both files and the clipboard are already filled although the box was answered No;
            // that answer only keeps the program running. The text file holds the lines as typed,
            // without <BR>.
            QCOMPARE(file_content(output(bidloom::form::text_file_name)), cp932("abc⏎␊日本語ソ"));
            QCOMPARE(file_content(output(bidloom::form::html_file_name)),
                     cp932("abc<BR>⏎␊日本語ソ<BR>⏎␊"));
            QCOMPARE(clipboard_text(), unicode("abc<BR>\r\n日本語ソ<BR>\r\n"));
            QCOMPARE(seller_->title(), cp932("Lotwright(Light) Ver1.0 ［ＨＴＭＬモード］"));
            // A hand edit at the end of the HTML; the click on BT_1 had taken the focus.
            auto* edit = qobject_cast<QAbstractScrollArea*>(seller_->widget("ED_FORM"));
            // A text edit takes mouse input on its viewport, not on its frame. The click sets the
            // caret wherever it hits, so Ctrl+End has to follow for the x to land after the last
            // line break.
            QTest::mouseClick(edit->viewport(), Qt::LeftButton);
            QTest::keyClick(seller_->qwindow(), Qt::Key_End, Qt::ControlModifier);
        });
        type("x");
        // Filled in while run() is working, so it is declared outside the steps and read only
        // after run() has returned.
        bidloom::qt_testing::modal_box seen;
        check([&seen] { bidloom::qt_testing::answer_next_box(QMessageBox::Yes, &seen); });
        click("BT_1");

        QCOMPARE(run(), 0);
        QVERIFY(!seller_->ran_out_of_steps);
        QCOMPARE(seen.text, QString::fromUtf16(u"転送しました。終了しますか？"));
        QCOMPARE(seen.caption, QString("Lotwright(Light) Ver1.0 "));
        // The second transfer writes the files anew. The x typed in HTML mode reaches the HTML
        // file and the clipboard but not the text file, which keeps the text from before the
        // conversion.
        QCOMPARE(file_content(output(bidloom::form::text_file_name)), cp932("abc⏎␊日本語ソ"));
        QCOMPARE(file_content(output(bidloom::form::html_file_name)),
                 cp932("abc<BR>⏎␊日本語ソ<BR>⏎␊x"));
        QCOMPARE(clipboard_text(), unicode("abc<BR>\r\n日本語ソ<BR>\r\nx"));
    }

    void back_to_text_and_clear_by_keyboard() {
        type("a\nb");
        click("BT_1");
        type("zz");  // a hand edit in HTML mode, dropped by Back to TEXT
        check([this] {
            // From ED_FORM two Tabs reach BT_2; Space presses it on release.
            QTest::keyClick(seller_->qwindow(), Qt::Key_Tab);
            QTest::keyClick(seller_->qwindow(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), seller_->widget("BT_2"));
            QTest::keyClick(seller_->qwindow(), Qt::Key_Space);
        });
        check([this] {
            QCOMPARE(seller_->text("ED_FORM"), cp932("a⏎␊b"));
            QCOMPARE(seller_->title(), cp932("Lotwright(Light) Ver1.0 ［ＴＥＸＴモード］"));
            QCOMPARE(seller_->text("BT_2"), std::string(bidloom::form::clear_caption));
            QVERIFY(seller_->widget("T_CNVGO")->isHidden());
            QVERIFY(seller_->widget("T_CNVNG")->isHidden());
            QCOMPARE(QApplication::focusWidget(), seller_->widget("ED_FORM"));
            // Going back to TEXT has moved the focus to ED_FORM, where Return would only add a
            // line, so BT_2 needs the focus again first.
            seller_->widget("BT_2")->setFocus();
            QTest::keyClick(seller_->qwindow(), Qt::Key_Return);  // Clear, by Enter
        });
        check([this] {
            QCOMPARE(seller_->text("ED_FORM"), std::string());
            QCOMPARE(QApplication::focusWidget(), seller_->widget("ED_FORM"));
        });
        // The seller then closes the window: the program ends at once, no files written.
        check([this] { seller_->window.widget(seller_->window.form())->close(); });
        QCOMPARE(run(), 0);
        QVERIFY(!seller_->ran_out_of_steps);
        QVERIFY(!fs::exists(output(bidloom::form::text_file_name)));
        QVERIFY(!fs::exists(output(bidloom::form::html_file_name)));
        // Neither the conversion nor leaving by the window's close touches the clipboard; only a
        // transfer would have replaced the marker.
        QCOMPARE(clipboard_text(), QString("before"));
    }

    void cancel_answered_no_changes_nothing_and_enter_answers_yes() {
        type("abc");
        bidloom::qt_testing::modal_box seen;
        check([&seen] { bidloom::qt_testing::answer_next_box(QMessageBox::No, &seen); });
        click("BT_3");
        check([this, &seen] {
            QCOMPARE(seen.text, QString::fromUtf16(u"処理を中止しますか？"));
            QCOMPARE(seen.icon, QMessageBox::Question);
            QCOMPARE(seller_->text("ED_FORM"), std::string("abc"));
            QCOMPARE(seller_->title(), cp932("Lotwright(Light) Ver1.0 ［ＴＥＸＴモード］"));
            // Armed for the second click on BT_3. No step follows that click, so if Enter meant No
            // the program would go on waiting for input with none left, and the check after run()
            // would fail.
            bidloom::qt_testing::answer_next_box_with_enter();
        });
        click("BT_3");
        QCOMPARE(run(), 0);
        QVERIFY(!seller_->ran_out_of_steps);
        QVERIFY(!fs::exists(output(bidloom::form::text_file_name)));
    }

    void conversion_undo_and_the_double_click_rules() {
        type_japanese("＋大きい\n＃太字＃");
        click("BT_1");
        std::string executed;
        std::string converted;
        // The expected text comes from convert_marks itself, applied to what the edit box holds,
        // so this test covers the labels' wiring and not the conversion rules. The last check
        // makes sure the marks change something; otherwise the comparisons below would hold
        // without any conversion.
        check([&] {
            executed = seller_->text("ED_FORM");
            const auto outcome = bidloom::text::convert_marks(executed);
            converted = std::get<bidloom::text::converted_marks>(outcome).result;
            QVERIFY(converted != executed);
        });
        click("T_CNVNG");  // Undo before any conversion: nothing happens
        check([&] { QCOMPARE(seller_->text("ED_FORM"), executed); });
        click("T_CNVGO");
        check([&] { QCOMPARE(seller_->text("ED_FORM"), converted); });
        double_click("T_CNVNG");  // one Undo: its double-click has no handler
        check([&] { QCOMPARE(seller_->text("ED_FORM"), executed); });
        double_click("T_CNVGO");  // two conversions, one after the other
        check([&] {
            // The box holds the unconverted text again before the double-click, so two conversions
            // must equal convert_marks applied to its own result.
            const auto again = bidloom::text::convert_marks(converted);
            QCOMPARE(seller_->text("ED_FORM"),
                     std::get<bidloom::text::converted_marks>(again).result);
        });
        double_click("T_CTDAY");  // two schedule updates: 6, then 7
        check([&] { QCOMPARE(seller_->text("T_CTDAY"), cp932(" 7日")); });
        // Clicks on the other labels do nothing at all.
        click("T_MSG");
        click("T_TODAY");
        double_click("T_EDDAY");
        click("T_END");
        check([&] {
            QCOMPARE(seller_->text("T_CTDAY"), cp932(" 7日"));
            // The closing day follows the length: 24 July plus 7 days is 31 July, a Tuesday again.
            QCOMPARE(seller_->text("T_EDDAY"), cp932(" 7月31日(火)"));
            seller_->window.widget(seller_->window.form())->close();
        });
        QCOMPARE(run(), 0);
        QVERIFY(!fs::exists(output(bidloom::form::html_file_name)));
    }

    // Without the mouse: the labels' keys and a screen reader's press actions do what their clicks
    // do, in HTML mode; in TEXT mode 変換 and 取消 are hidden and their keys do nothing.
    void the_labels_keys_and_press_actions_do_what_a_click_does() {
        // Presses Alt with the letter. In the steps below H converts, T undoes and N adds a day to
        // the length.
        auto key = [this](Qt::Key letter) {
            step([this, letter] { QTest::keyClick(seller_->qwindow(), letter, Qt::AltModifier); });
        };
        // Reaches the label through Qt's accessibility interface, with no mouse or key event. The
        // check on both pointers leaves the step before a missing interface could be used.
        auto press_action = [this](const char* label) {
            step([this, label] {
                QAccessibleInterface* accessible =
                    QAccessible::queryAccessibleInterface(seller_->widget(label));
                QVERIFY(accessible != nullptr && accessible->actionInterface() != nullptr);
                accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            });
        };
        type_japanese("＋大");
        step([this] {
            QTest::keyClick(seller_->qwindow(), Qt::Key_Tab);  // to BT_1
            QTest::keyClick(seller_->qwindow(), Qt::Key_Space);
        });
        check([this] { QCOMPARE(seller_->text("ED_FORM"), cp932("＋大<BR>⏎␊")); });
        press_action("T_CNVGO");
        check([this] { QCOMPARE(seller_->text("ED_FORM"), cp932("<BIG>大</BIG><BR>⏎␊")); });
        key(Qt::Key_T);
        check([this] { QCOMPARE(seller_->text("ED_FORM"), cp932("＋大<BR>⏎␊")); });
        key(Qt::Key_H);
        check([this] { QCOMPARE(seller_->text("ED_FORM"), cp932("<BIG>大</BIG><BR>⏎␊")); });
        press_action("T_CNVNG");
        check([this] { QCOMPARE(seller_->text("ED_FORM"), cp932("＋大<BR>⏎␊")); });
        press_action("T_CTDAY");
        check([this] { QCOMPARE(seller_->text("T_CTDAY"), cp932(" 6日")); });
        key(Qt::Key_N);
        check([this] {
            QCOMPARE(seller_->text("T_CTDAY"), cp932(" 7日"));
            QCOMPARE(seller_->text("T_EDDAY"), cp932(" 7月31日(火)"));
            // The labels' keys act without taking the focus, so the seller can go on typing in the
            // edit box.
            QCOMPARE(QApplication::focusWidget(), seller_->widget("ED_FORM"));
            QTest::keyClick(seller_->qwindow(), Qt::Key_H, Qt::AltModifier);  // converted again
        });
        // Back to TEXT by its button; then 変換 and 取消 are hidden, and 取消 would have a text.
        click("BT_2");
        key(Qt::Key_H);
        key(Qt::Key_T);
        press_action("T_CNVGO");
        press_action("T_CNVNG");
        check([this] {
            // The edit box is back to the text as typed: had one of the four presses acted, it
            // would hold tags or the <BR> line.
            QCOMPARE(seller_->text("ED_FORM"), cp932("＋大"));
            QCOMPARE(seller_->text("T_MSG"), std::string(bidloom::form::text_mode_message));
            QCOMPARE(seller_->title(), cp932("Lotwright(Light) Ver1.0 ［ＴＥＸＴモード］"));
            seller_->window.widget(seller_->window.form())->close();
        });
        QCOMPARE(run(), 0);
        QVERIFY(!seller_->ran_out_of_steps);
    }

    void input_made_while_a_handler_runs_waits_and_is_handled_in_order() {
        // Three presses reach the window before the program takes the first of them.
        step([this] {
            for (int i = 0; i < 3; ++i) {
                QTest::mouseClick(seller_->widget("T_CTDAY"), Qt::LeftButton);
            }
            QTest::mouseClick(seller_->widget("BT_1"), Qt::LeftButton);
        });
        check([this] {
            QCOMPARE(seller_->text("T_CTDAY"), cp932(" 8日"));
            QCOMPARE(seller_->title(), cp932("Lotwright(Light) Ver1.0 ［ＨＴＭＬモード］"));
            seller_->window.widget(seller_->window.form())->close();
        });
        QCOMPARE(run(), 0);
    }

    // Typed through the input method: look-alikes, characters beyond the BMP and others that code
    // page 932 lacks, beside some that it holds under their own code points.
    void characters_code_page_932_lacks_reach_both_files_and_the_clipboard() {
        type_japanese("1〜3日で発送 −‖¢£¬—¥¦‾ 😀𠮷é ①㈱～");
        click("BT_1");
        check([] { bidloom::qt_testing::answer_next_box(QMessageBox::Yes); });
        click("BT_1");
        QCOMPARE(run(), 0);
        QVERIFY(!seller_->ran_out_of_steps);
        // Look-alikes become the character that the code page does hold, such as 〜 to ～ and ¢ to
        // ￠. What has no counterpart becomes a decimal reference, one for the whole code point and
        // not one for each UTF-16 half: 😀 is U+1F600, so &#128512;. The last three characters pass
        // unchanged.
        const std::string text =
            cp932("1～3日で発送 －∥￠￡￢―￥￤￣ ") + "&#128512;&#134071;&#233; " + cp932("①㈱～");
        QCOMPARE(file_content(output(bidloom::form::text_file_name)), text);
        QCOMPARE(file_content(output(bidloom::form::html_file_name)), text + "<BR>\r\n");
        // The clipboard gets the substituted text too, references included, although it could hold
        // the original characters.
        QCOMPARE(clipboard_text(), unicode("1～3日で発送 －∥￠￡￢―￥￤￣ &#128512;&#134071;&#233; "
                                           "①㈱～<BR>\r\n"));
    }

    // The same listing, saved by editors of every kind: each line gets its own line break.
    void files_in_each_encoding_load_as_the_seller_wrote_them_data() {
        // The rows for the test of the same name without _data. The column holds the file's raw
        // bytes, and all four rows must load as one and the same text, whether the file has 〜 or
        // the code page's ～ and whether its lines end in LF or CR LF.
        QTest::addColumn<std::string>("file");
        const std::string utf8 = "＋新品\n1〜3日で発送\n";
        QTest::newRow("UTF-8 with LF") << utf8;
        QTest::newRow("UTF-8 with a byte-order mark") << "\xEF\xBB\xBF" + utf8;
        QTest::newRow("UTF-16 LE with a byte-order mark")
            << bidloom::testing::utf16_bytes(u"＋新品\r\n1〜3日で発送\r\n", true);
        QTest::newRow("Shift-JIS with LF") << cp932("＋新品␊1～3日で発送␊");
    }
    void files_in_each_encoding_load_as_the_seller_wrote_them() {
        QFETCH(std::string, file);
        const fs::path listing = folder_ / "listing.txt";
        // The unnamed stream is destroyed at the end of this statement, so the file is complete
        // and closed before the program opens it. Binary mode keeps the line ends exactly as the
        // row gives them.
        std::ofstream(listing, std::ios::binary) << file;
        click("BT_1");
        check([this] {
            // The listing ends with a line break, and that gives no third, empty <BR> line.
            QCOMPARE(seller_->text("ED_FORM"), cp932("＋新品<BR>⏎␊1～3日で発送<BR>⏎␊"));
            seller_->window.widget(seller_->window.form())->close();
        });
        QCOMPARE(run(listing.native()), 0);
        QVERIFY(!seller_->ran_out_of_steps);
    }

    // Bytes of a Shift-JIS file that Windows reads as code points of their own (80, A0, FD to FF)
    // are written back as themselves, and a duplicate code (NEC's 87 90 for ≒) as the code that
    // Windows writes for it (81 E0): the same files as bidloom.exe makes of the same listing.
    void single_bytes_of_a_file_come_back_as_windows_writes_them() {
        const fs::path listing = folder_ / "listing.txt";
        // The spaces also end the hex escapes; a letter from a to f or a digit straight after one
        // would be read as part of it.
        std::ofstream(listing, std::ios::binary) << "a\x80 \xA0 \xFD\xFE\xFF \x87\x90\r\n";
        click("BT_1");
        check([] { bidloom::qt_testing::answer_next_box(QMessageBox::Yes); });
        click("BT_1");
        QCOMPARE(run(listing.native()), 0);
        QVERIFY(!seller_->ran_out_of_steps);
        QCOMPARE(file_content(output(bidloom::form::text_file_name)),
                 std::string("a\x80 \xA0 \xFD\xFE\xFF \x81\xE0\r\n"));
        QCOMPARE(file_content(output(bidloom::form::html_file_name)),
                 std::string("a\x80 \xA0 \xFD\xFE\xFF \x81\xE0<BR>\r\n"));
    }

    void a_file_named_at_start_is_loaded_and_a_missing_one_is_fatal() {
        const fs::path file = folder_ / "listing.txt";
        std::ofstream(file, std::ios::binary) << cp932("一行目⏎␊二行目");
        check([this] {
            // A loaded file gets a line break after its last line even where the file has none,
            // unlike typed text, which stays without.
            QCOMPARE(seller_->text("ED_FORM"), cp932("一行目⏎␊二行目⏎␊"));
            seller_->window.widget(seller_->window.form())->close();
        });
        QCOMPARE(run(file.native()), 0);

        // A second program needs a new window, new services and an empty folder, so the steps that
        // QtTest takes between tests are called by hand. This also deletes listing.txt.
        cleanup();
        init();
        bidloom::qt_testing::modal_box seen;
        // Armed directly and not as a step: the box comes up while the program is starting, before
        // it waits for input and plays any step.
        bidloom::qt_testing::answer_next_box(QMessageBox::Ok, &seen);
        QVERIFY(run((folder_ / "missing.txt").native()) != 0);
        QCOMPARE(seen.caption, QString("bidloom.EXE"));
        // The text between this opening and the part checked next is left open, so the test does
        // not depend on the source line that the message reports. Error 2 is ENOENT, the system's
        // code for a missing file.
        QVERIFY2(seen.text.startsWith(QString::fromUtf16(u"\nBidloom [")), qPrintable(seen.text));
        QVERIFY(
            seen.text.contains(QString::fromUtf16(u"行]:エラー[2]\nNo such file or directory")));
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.buttons, QMessageBox::Ok | QMessageBox::Help);
    }
};

// Supplies main() with a QApplication and runs the private slots as tests. Because the class is
// defined in a source file, the moc output has to be included after it.
QTEST_MAIN(program_test)
#include "program_test.moc"
