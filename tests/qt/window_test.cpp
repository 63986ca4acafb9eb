// MAINFORM on Qt's offscreen platform with real widgets and real input events: what is the Qt
// layer's own beside the contract of every window layer (contract_test.cpp): the widgets it builds,
// their look, the texts as Qt holds them, the keys and presses of Qt's own, the boxes and the menu.

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <memory>

#include "form/description/captions.hpp"
#include "platform/failure.hpp"
#include "platform/qt/window.hpp"
#include "tests/qt/qt_testing.hpp"
#include "text/testing/cp932.hpp"

using bidloom::testing::cp932;
namespace platform = bidloom::platform;
namespace form = bidloom::form;

// Lets the data tables have std::string columns, which addColumn and QFETCH pass through Qt's meta
// type system. The macro has to stand at global scope and before the first use of the type there.
Q_DECLARE_METATYPE(std::string)

class window_test : public QObject {
    Q_OBJECT

    std::unique_ptr<platform::qt::window> window_;
    // Stays with the test object while the windows come and go: init() attaches it to each new
    // window and cleanup() destroys that window first. Its events therefore have to be cleared by
    // hand between tests.
    bidloom::qt_testing::recording_sink sink_;

    // Looked up anew at each call and not kept, because init() builds another window for each test
    // and a pointer from the last one would dangle.
    QWidget* form_widget() { return window_->widget(window_->form()); }
    QWidget* control(const char* name) { return window_->widget(window_->control(name)); }
    QWindow* qwindow() { return form_widget()->windowHandle(); }
    // As a QStringList the events can be compared by QCOMPARE, which then prints where two lists
    // differ when a test fails.
    static QStringList listed(const std::vector<std::string>& events) {
        QStringList list;
        for (const std::string& event : events) list << QString::fromStdString(event);
        return list;
    }
    // Leaves out the edit box's focus and change events: typing "ab" there keeps this list empty,
    // though sink_.events receives ED_FORM CHANGE. Tests that mean those events too read
    // sink_.events itself.
    QStringList raised() const { return listed(sink_.input_events()); }
    // Keys typed on the keyboard, delivered through the window as the platform delivers them.
    void type_keys(const char* keys) {
        // The keys go to the native window, so Qt itself hands them to the widget that has the
        // focus; a test that wants another target moves the focus first.
        for (const char* key = keys; *key != '\0'; ++key) QTest::keyClick(qwindow(), *key);
    }

  private slots:
    // Qt Test runs this before each test function and each data row. The order counts: the sink is
    // attached before the focus is given, so ED_FORM SETFOCUS is the first event a test finds
    // recorded, and the window has to be active before QApplication::focusWidget() can name a
    // widget in it.
    void init() {
        window_ = std::make_unique<platform::qt::window>();
        sink_.events.clear();
        window_->attach(sink_);
        QVERIFY(QTest::qWaitForWindowExposed(form_widget()));
        form_widget()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_widget()));
        window_->give_focus(window_->control("ED_FORM"));
        // Delivers what the set-up has left in the queue before the test makes its own first step.
        window_->process_pending();
    }
    // Destroying the window here, while the sink and the application still exist, also gives the
    // next test a window with no text or focus left over.
    void cleanup() { window_.reset(); }

    // --- the window as described ---------------------------------------------------------------

    void controls_stand_where_described_data() {
        // The rows carry the index of a description, since an int needs no registration as a meta
        // type, and the control's name as their tag, so that a failure says which control differs.
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < form::mainform.controls.size(); ++i) {
            QTest::newRow(std::string(form::mainform.controls[i].name).c_str())
                << static_cast<int>(i);
        }
    }
    void controls_stand_where_described() {
        QFETCH(int, index);
        const form::control_description& d =
            form::mainform.controls[static_cast<std::size_t>(index)];
        QWidget* widget = window_->widget(window_->control(d.name));
        QVERIFY(widget != nullptr);
        // Geometry is relative to the parent widget, so the described position can be compared
        // directly only if the control is an immediate child of the form.
        QCOMPARE(widget->parentWidget(), form_widget());
        QCOMPARE(widget->geometry(), QRect(d.x, d.y, d.width, d.height));
        // isHidden() tells the control's own state; isVisible() would also depend on whether the
        // form around it is shown.
        QCOMPARE(!widget->isHidden(), d.visible_at_start);
        QCOMPARE(window_->get_text(window_->control(d.name)), std::string(d.text));
        const QPalette palette = widget->palette();
        const QColor text(d.text_colour.red, d.text_colour.green, d.text_colour.blue);
        const QColor background(d.background.red, d.background.green, d.background.blue);
        // Qt draws each kind of widget with its own palette roles: an edit box with Text on Base,
        // a button with ButtonText on Button, a label with WindowText on Window. The same two
        // described colours are therefore looked for in a different place in each case.
        switch (d.kind) {
            case form::control_kind::edit_box: {
                auto* edit = qobject_cast<QPlainTextEdit*>(widget);
                QVERIFY(edit != nullptr);
                QCOMPARE(edit->lineWrapMode(), QPlainTextEdit::NoWrap);
                QCOMPARE(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
                QCOMPARE(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
                QCOMPARE(edit->frameShadow(), QFrame::Sunken);
                QVERIFY(edit->testAttribute(Qt::WA_InputMethodEnabled));
                QCOMPARE(palette.color(QPalette::Text), text);
                QCOMPARE(palette.color(QPalette::Base), background);
                break;
            }
            case form::control_kind::command_button: {
                auto* button = qobject_cast<QPushButton*>(widget);
                QVERIFY(button != nullptr);
                QCOMPARE(button->isDefault(), d.default_button);
                // In a dialog a button with autoDefault becomes the default as soon as it has the
                // focus, so the mark would wander away from the one described as default.
                QVERIFY(!button->autoDefault());
                QCOMPARE(palette.color(QPalette::ButtonText), text);
                QCOMPARE(palette.color(QPalette::Button), background);
                break;
            }
            case form::control_kind::label: {
                auto* label = qobject_cast<QLabel*>(widget);
                QVERIFY(label != nullptr);
                // With Qt's automatic format, a text that looks like HTML would be drawn as rich
                // text instead of being shown letter by letter.
                QCOMPARE(label->textFormat(), Qt::PlainText);
                QCOMPARE(label->wordWrap(), d.wraps);
                // Only centring is told apart here: for any other described alignment it is enough
                // that the centre flag is not set.
                QCOMPARE(bool(label->alignment() & Qt::AlignHCenter),
                         d.align == form::alignment::centre);
                QCOMPARE(label->focusPolicy(), Qt::NoFocus);
                QCOMPARE(palette.color(QPalette::WindowText), text);
                QCOMPARE(palette.color(QPalette::Window), background);
                break;
            }
        }
        // The point size becomes Qt's logical pixels by the screen's logical resolution; the
        // physical size that the offscreen screen makes up (800 pixels over 203 mm) plays no part.
        const QScreen* screen = QGuiApplication::primaryScreen();
        // For example, 9 points on a screen of 96 dots per inch are 9 * 96 / 72 = 12 pixels.
        const int pixels = qRound(d.font.points * screen->logicalDotsPerInchY() / 72.0);
        QCOMPARE(widget->font().pixelSize(), pixels);
        QCOMPARE(widget->font().bold(), d.font.bold);
        QCOMPARE(widget->font().italic(), d.font.italic);
        // QFontInfo reports the font that Qt really found, not the one asked for, so this
        // comparison also fails on a machine where the IPA fonts are not installed.
        const QString family = QFontInfo(widget->font()).family();
        QCOMPARE(family, d.font.face == bidloom::form::gothic_face ? QString("IPAGothic")
                                                                   : QString("IPAPGothic"));
    }

    void the_window_is_fixed_with_minimise_and_close_but_no_maximise() {
        QWidget* form = form_widget();
        QCOMPARE(form->objectName(), QString("MAINFORM"));
        QCOMPARE(window_->get_text(window_->form()),
                 std::string(bidloom::form::form_title_at_creation));
        const Qt::WindowFlags flags = form->windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        // Equal minimum and maximum sizes are how Qt holds a fixed size; the size itself, 520 by
        // 260, is checked with the position below.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        // With no window manager there is no frame: the outer size is the client size.
        QCOMPARE(form->frameGeometry(), QRect(52, 103, 520, 260));
        QCOMPARE(form->palette().color(QPalette::Window), QColor(192, 192, 192));
        QVERIFY(!form->windowIcon().isNull());
    }

    // --- texts at the boundary --------------------------------------------------------------

    void edit_box_lines_are_paragraphs_and_lone_breaks_stay_inside_them_data() {
        QTest::addColumn<std::string>("bytes");
        QTest::addColumn<int>("paragraphs");
        // A final CR LF opens one more, empty paragraph: "a", "b" and the empty one make 3. In the
        // next row only the CR LF before "z" divides, which makes 2.
        QTest::newRow("lines") << cp932("a⏎␊b⏎␊") << 3;
        QTest::newRow("lone LF stays inside its line") << cp932("x␊y⏎␊z") << 2;
        QTest::newRow("lone CR stays inside its line") << cp932("x⏎y") << 1;
        // The literal is cut after \x1A because a hexadecimal escape takes in every hex digit that
        // follows, and the "c" of the text would be read as part of the number.
        QTest::newRow("control bytes") << std::string(
                                              "ab\x1A"
                                              "c\x01\x7F\x08\x0B\x0C")
                                       << 1;
    }
    void edit_box_lines_are_paragraphs_and_lone_breaks_stay_inside_them() {
        QFETCH(std::string, bytes);
        QFETCH(int, paragraphs);
        const platform::handle ed_form = window_->control("ED_FORM");
        window_->set_text(ed_form, bytes);
        QCOMPARE(window_->get_text(ed_form), bytes);
        // CR LF is the edit box's own line break, not a character inside a line.
        QCOMPARE(qobject_cast<QPlainTextEdit*>(control("ED_FORM"))->document()->blockCount(),
                 paragraphs);
    }

    // Texts that Qt reads otherwise than they are written: "[*]" in a title, CR LF in a label.
    void texts_that_qt_reads_otherwise_come_back_byte_for_byte_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<std::string>("bytes");
        // The title holds a single placeholder and a pair already doubled. Qt reads a doubled
        // "[*]" as one literal "[*]", so a title handed over as it is would lose part of the pair.
        QTest::newRow("title with Qt's placeholder") << "MAINFORM" << std::string("a[*]b[*][*]");
        QTest::newRow("two lines") << "T_TODAY" << cp932("a⏎␊b");
    }
    void texts_that_qt_reads_otherwise_come_back_byte_for_byte() {
        QFETCH(QString, control);
        QFETCH(std::string, bytes);
        // The form is not among the controls and control() would throw for its name, so its handle
        // comes from form().
        const platform::handle target =
            control == "MAINFORM" ? window_->form() : window_->control(control.toStdString());
        window_->set_text(target, bytes);
        QCOMPARE(window_->get_text(target), bytes);
    }

    // A round trip cannot show a mistake that both directions share, so this test looks at the
    // Unicode text in the widgets themselves.
    void what_is_shown_is_the_unicode_text() {
        window_->set_text(window_->form(), std::string("a[*]b"));
        QCOMPARE(form_widget()->windowTitle(), QString("a[*][*]b"));  // shown as a[*]b
        window_->set_text(window_->control("ED_FORM"), cp932("～⏎␊x␊y"));
        // Code page 932 as Windows maps it: 81 60 is U+FF5E, not the wave dash of JIS.
        QCOMPARE(qobject_cast<QPlainTextEdit*>(control("ED_FORM"))->document()->toRawText(),
                 QString::fromUtf16(u"\uFF5E\u2029x\u240Ay"));
        // A NUL byte ends the text.
        window_->set_text(window_->control("T_MSG"), std::string("ab\0cd", 5));
        QCOMPARE(qobject_cast<QLabel*>(control("T_MSG"))->text(), QString("ab"));
    }

    // A character without a code of its own in code page 932 either takes the code of one that
    // looks like it or, where there is none, becomes a decimal HTML reference: é is U+00E9,
    // hexadecimal E9 is 233, hence "&#233;".
    void typed_characters_that_code_page_932_lacks_keep_a_look_alike_or_a_reference() {
        QTest::sendKeyEvent(QTest::Click, qwindow(), Qt::Key_A, QString("a"), {});
        // é by a dead key, the rest by the input method.
        QTest::sendKeyEvent(QTest::Click, qwindow(), Qt::Key_Eacute, QString::fromUtf16(u"\u00E9"),
                            {});
        // Committed in one piece to the object that has the focus, the way an input method
        // delivers finished text, since these characters have no keys of their own here.
        QInputMethodEvent commit;
        commit.setCommitString(
            QString::fromUtf16(u"\u301C\u2212\u2016\u00A2\u00A3\u00AC\u2014\u00A5\u00A6\u203E"
                               u"\U0001F600\U00020BB7\u2460\u3231\uFF5Eb"));
        QApplication::sendEvent(QApplication::focusObject(), &commit);
        // The wave dash U+301C at the start and the tilde U+FF5E near the end both give 81 60.
        // U+1F600 takes two UTF-16 units but has to give one reference with its whole code point,
        // 128512, and not one for each half.
        QCOMPARE(window_->get_text(window_->control("ED_FORM")),
                 std::string("a&#233;"
                             "\x81\x60\x81\x7C\x81\x61\x81\x91\x81\x92\x81\xCA\x81\x5C"
                             "\x81\x8F\xFA\x55\x81\x50"
                             "&#128512;&#134071;\x87\x40\x87\x8A\x81\x60"
                             "b"));
    }

    // --- handles ---------------------------------------------------------------------------

    void the_window_is_no_control_and_no_handle_lies_past_the_last_control() {
        try {
            window_->control("MAINFORM");
            QFAIL("the window was found as a control");
        } catch (const platform::failure& failure) {
            QCOMPARE(failure.error_number, platform::error::no_such_control);
        }
        // The sum counts on control handles rising in the order of the description. For a handle
        // beyond the last, widget() answers with a null pointer while set_text() throws
        // no_such_window, and both answers are part of what is tested.
        const platform::handle past_the_last =
            window_->control(form::mainform.controls.back().name) + 1;
        QVERIFY(window_->widget(past_the_last) == nullptr);
        try {
            window_->set_text(past_the_last, "x");
            QFAIL("a handle past the last control was written");
        } catch (const platform::failure& failure) {
            QCOMPARE(failure.error_number, platform::error::no_such_window);
        }
    }

    void a_closed_window_deletes_its_widgets_once_qt_has_delivered_the_close() {
        // A QPointer turns null by itself when its object is deleted, so the deletion can be
        // watched without touching freed memory.
        QPointer<QWidget> form = form_widget();
        QPointer<QWidget> edit = control("ED_FORM");
        const platform::handle ed_form = window_->control("ED_FORM");
        QVERIFY(form->close());
        QVERIFY(!window_->form_exists());
        // form_exists() has to be false straight after the close, but the widgets are required to
        // be gone only after this call has let Qt deliver its events. From then on the old handle
        // yields a null pointer and no dangling one.
        window_->process_one();
        QVERIFY(form.isNull());
        QVERIFY(edit.isNull());
        QVERIFY(window_->widget(ed_form) == nullptr);
    }

    // --- events of input ---------------------------------------------------------------------

    void a_label_clicks_on_the_press_and_leaves_the_focus_alone() {
        // The press alone raises the click; the release adds nothing.
        QTest::mousePress(control("T_END"), Qt::LeftButton);
        QCOMPARE(raised(), (QStringList{"T_END CLICK"}));
        QTest::mouseRelease(control("T_END"), Qt::LeftButton);
        QCOMPARE(raised(), (QStringList{"T_END CLICK"}));
        // Labels keep their hands off the focus.
        QCOMPARE(QApplication::focusWidget(), control("ED_FORM"));
    }

    void right_presses_on_labels_raise_nothing() {
        QTest::mouseClick(control("T_MSG"), Qt::RightButton);
        QTest::mouseDClick(control("T_TODAY"), Qt::RightButton);
        QCOMPARE(raised(), QStringList{});
        // The left click shows that the label does answer, so the silence before it came from the
        // mouse button used and not from a label that hears nothing.
        QTest::mouseClick(control("T_TODAY"), Qt::LeftButton);
        QCOMPARE(raised(), (QStringList{"T_TODAY CLICK"}));
    }

    void a_button_raises_on_when_the_mouse_is_released_over_it() {
        QTest::mousePress(control("BT_2"), Qt::LeftButton);
        QCOMPARE(raised(), QStringList{});
        QTest::mouseRelease(control("BT_2"), Qt::LeftButton);
        QCOMPARE(raised(), (QStringList{"BT_2 ON"}));
        sink_.events.clear();
        // Pressed over BT_1 and released elsewhere: no click.
        QTest::mousePress(control("BT_1"), Qt::LeftButton);
        // The release goes through the window at a bare spot close to the lower edge of the 260
        // pixels high form, the same spot where the menu test finds the background.
        QTest::mouseRelease(qwindow(), Qt::LeftButton, {}, QPoint(300, 250));
        QCOMPARE(raised(), QStringList{});
    }

    void space_and_enter_press_a_focused_button_on_release_once_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }
    void space_and_enter_press_a_focused_button_on_release_once() {
        QFETCH(int, key);
        auto* button = qobject_cast<QPushButton*>(control("BT_3"));
        button->setFocus();
        // A real key event carries its text too: a blank for Space and a carriage return for both
        // Enter keys.
        const QString text = key == Qt::Key_Space ? " " : "\r";
        // The second argument tells a press (true) from a release (false), the last one whether
        // the keyboard's repeat made the event. The button goes down here but raises nothing yet.
        QTest::simulateEvent(qwindow(), true, key, {}, text, false);
        QVERIFY(button->isDown());
        QCOMPARE(raised(), QStringList{});
        // Held down: the repeats do nothing more.
        QTest::simulateEvent(qwindow(), false, key, {}, text, true);
        // Some platforms report a held key as pairs of release and press, both marked as repeats.
        // If the marked release counted as a real one, BT_3 ON would be raised once for each
        // repeat.
        QTest::simulateEvent(qwindow(), true, key, {}, text, true);
        QVERIFY(button->isDown());
        QCOMPARE(raised(), QStringList{});
        QTest::simulateEvent(qwindow(), false, key, {}, text, false);
        QVERIFY(!button->isDown());
        QCOMPARE(raised(), (QStringList{"BT_3 ON"}));
    }

    // The empty list of raised events also shows that Enter, typed in the edit box, does not reach
    // a button as it would if the form treated it as the default button's key.
    void the_keypad_enter_in_the_edit_box_is_a_new_line_too() {
        type_keys("ab");
        QTest::keyClick(qwindow(), Qt::Key_Enter);
        type_keys("c");
        QCOMPARE(window_->get_text(window_->control("ED_FORM")), std::string("ab\r\nc"));
        QCOMPARE(raised(), QStringList{});
        QCOMPARE(QApplication::focusWidget(), control("ED_FORM"));
    }

    void tab_held_down_moves_once_and_types_nothing() {
        // One real press, two repeats and the release. Had each repeat moved the focus, it would
        // have gone on past BT_1, where the first press takes it.
        QTest::simulateEvent(qwindow(), true, Qt::Key_Tab, {}, "\t", false);
        QTest::simulateEvent(qwindow(), true, Qt::Key_Tab, {}, "\t", true);
        QTest::simulateEvent(qwindow(), true, Qt::Key_Tab, {}, "\t", true);
        QTest::simulateEvent(qwindow(), false, Qt::Key_Tab, {}, "\t", false);
        QCOMPARE(QApplication::focusWidget(), control("BT_1"));
        // The edit box never took a tab character on the way.
        QCOMPARE(window_->get_text(window_->control("ED_FORM")), std::string());
        QCOMPARE(raised(), QStringList{});
    }

    // Text pasted from other programs ends its lines with CR LF, LF, CR or a line separator; each
    // is a line of the box, and reaches the program as CR LF.
    void pasted_line_ends_become_lines_of_the_box_data() {
        QTest::addColumn<QString>("pasted");
        QTest::newRow("CR LF") << QString::fromUtf16(u"a\r\nb\r\n");
        QTest::newRow("LF") << QString::fromUtf16(u"a\nb\n");
        QTest::newRow("CR") << QString::fromUtf16(u"a\rb\r");
        // This row covers two characters at once, U+2028 inside the text and U+2029 at its end.
        QTest::newRow("line separator") << QString::fromUtf16(u"a\u2028b\u2029");
    }
    void pasted_line_ends_become_lines_of_the_box() {
        QFETCH(QString, pasted);
        auto* edit = qobject_cast<QPlainTextEdit*>(control("ED_FORM"));
        window_->set_text(window_->control("ED_FORM"), "");
        QGuiApplication::clipboard()->setText(pasted);
        edit->paste();
        // One expected value serves all the rows: whichever line end was pasted, the program reads
        // the same six bytes.
        QCOMPARE(window_->get_text(window_->control("ED_FORM")), std::string("a\r\nb\r\n"));
    }

    // The counterpart of the plain Tab, which leaves the box: with Ctrl held the focus stays and
    // the character is typed between "a" and "b".
    void ctrl_tab_reaches_the_edit_box_as_a_tab_character() {
        type_keys("a");
        QTest::keyClick(qwindow(), Qt::Key_Tab, Qt::ControlModifier);
        type_keys("b");
        QCOMPARE(window_->get_text(window_->control("ED_FORM")), std::string("a\tb"));
        QCOMPARE(QApplication::focusWidget(), control("ED_FORM"));
    }

    void the_input_method_commits_japanese_text_into_the_edit_box() {
        QWidget* edit = control("ED_FORM");
        // Qt asks the focused widget this before it lets an input method compose there; an answer
        // of false would leave the seller unable to enter Japanese text.
        QVERIFY(edit->inputMethodQuery(Qt::ImEnabled).toBool());
        // The first event only shows text still being composed and the second commits the finished
        // words. The kana must leave no trace, so the box holds just the committed text.
        QInputMethodEvent composing(QString::fromUtf16(u"にほんご"), {});
        QApplication::sendEvent(QApplication::focusObject(), &composing);
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf16(u"日本語"));
        QApplication::sendEvent(QApplication::focusObject(), &commit);
        QCOMPARE(window_->get_text(window_->control("ED_FORM")), cp932("日本語"));
    }

    void edit_box_focus_and_changes_are_raised_as_its_events() {
        type_keys("x");
        QTest::keyClick(qwindow(), Qt::Key_Tab);
        // Compares sink_.events, since raised() leaves these events out. SETFOCUS comes from
        // init(), CHANGE from the one typed letter and KILLFOCUS from the Tab that moves on to the
        // next control.
        QCOMPARE(listed(sink_.events),
                 (QStringList{"ED_FORM SETFOCUS", "ED_FORM CHANGE", "ED_FORM KILLFOCUS"}));
    }

    // --- boxes and the menu --------------------------------------------------------------

    void a_question_is_modal_with_yes_as_default_and_says_what_was_asked() {
        const std::string caption(bidloom::form::title_base);
        // The third pair ends the box without either button, and ask() must then answer no, so
        // that dismissing a question never counts as consent.
        for (const auto& [button, expected] :
             {std::pair{QMessageBox::Yes, platform::answer::yes},
              std::pair{QMessageBox::No, platform::answer::no},
              std::pair{QMessageBox::NoButton, platform::answer::no}}) {
            bidloom::qt_testing::modal_box seen;
            // The answer has to be arranged beforehand, because ask() returns only when the box
            // has been closed.
            bidloom::qt_testing::answer_next_box(button, &seen);
            QCOMPARE(
                window_->ask(window_->control("BT_3"), caption, bidloom::form::cancel_question),
                expected);
            QCOMPARE(seen.caption, QString("Lotwright(Light) Ver1.0 "));
            QCOMPARE(seen.text, QString::fromUtf16(u"処理を中止しますか？"));
            QCOMPARE(seen.icon, QMessageBox::Question);
            QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No);
            // Yes comes before No among the standard buttons.
            QCOMPARE(seen.button_words,
                     QStringList({QString::fromUtf16(u"はい"), QString::fromUtf16(u"いいえ")}));
            QCOMPARE(seen.default_button, QMessageBox::Yes);
            QVERIFY(seen.modal);
            // The question was asked with the button BT_3 as its owner, yet the parent of the box
            // is the form that holds the button.
            QCOMPARE(seen.parent, form_widget());
        }
    }

    void the_notices_have_the_exclamation_icon_and_their_buttons() {
        bidloom::qt_testing::modal_box seen;
        // Help leaves the fatal-error notice up; OK closes it.
        bidloom::qt_testing::answer_next_box(QMessageBox::Help, &seen, QMessageBox::Ok);
        window_->show_notice(platform::notice_kind::fatal_error, "bidloom.EXE",
                             cp932("⏎␊Bidloom [3行]:エラー[13]␊Permission denied"));
        QCOMPARE(seen.caption, QString("bidloom.EXE"));
        // Both the CR LF at the start and the lone LF further on become a line feed here, unlike
        // in the edit box, where a lone LF is kept as the visible sign U+240A.
        QCOMPARE(seen.text, QString::fromUtf16(u"\nBidloom [3行]:エラー[13]\nPermission denied"));
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.buttons, QMessageBox::Ok | QMessageBox::Help);
        QCOMPARE(seen.button_words, QStringList({"OK", QString::fromUtf16(u"ヘルプ")}));
        // Once for the Help answer and once more for the OK that ends it.
        QCOMPARE(seen.times_shown, 2);

        bidloom::qt_testing::answer_next_box(QMessageBox::Ok, &seen);
        window_->show_notice(platform::notice_kind::stop, "bidloom.EXE", "x");
        QCOMPARE(seen.icon, QMessageBox::Warning);
        // A stop notice offers no help, so OK is the only button.
        QCOMPARE(seen.buttons, QMessageBox::Ok);
        QCOMPARE(seen.button_words, QStringList({"OK"}));
    }

    void the_background_offers_the_copy_menu() {
        QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(300, 250),
                                  form_widget()->mapToGlobal(QPoint(300, 250)));
        // The menu must open without a loop of its own: sendEvent() returns while it is still up,
        // and the lines below work on the open menu.
        QApplication::sendEvent(form_widget(), &request);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        // The preview's item follows the copy menu (preview_test.cpp).
        QCOMPARE(menu->actions().size(), 2);
        QMenu* copy = menu->actions()[0]->menu();
        QVERIFY(copy != nullptr);
        QCOMPARE(menu->actions()[0]->text(), QString::fromUtf16(u"コピー(&Y)"));
        QCOMPARE(copy->actions().size(), 2);
        QCOMPARE(copy->actions()[0]->text(), QString::fromUtf16(u"テキスト(&T)"));
        QCOMPARE(copy->actions()[1]->text(), QString::fromUtf16(u"テキスト/グラフィック(&M)"));
        // Put there first, so that the empty text found after the first item proves that the item
        // replaced the clipboard's content and did not merely do nothing.
        QGuiApplication::clipboard()->setText("old");
        copy->actions()[0]->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
        copy->actions()[1]->trigger();
        // The second item copies a picture of the whole form, controls included, so its size is
        // that of the form.
        QCOMPARE(QGuiApplication::clipboard()->image().size(), form_widget()->size());
        // Has to be closed before the next check, which would otherwise find this menu still
        // active and take it for one opened over the label.
        menu->close();
        // Over a label or a button there is no such menu.
        QContextMenuEvent over_label(QContextMenuEvent::Mouse, QPoint(5, 5),
                                     control("T_MSG")->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(control("T_MSG"), &over_label);
        QVERIFY(QApplication::activePopupWidget() == nullptr);
    }
};

// Makes the QApplication and runs the private slots as tests. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(window_test)
#include "window_test.moc"
