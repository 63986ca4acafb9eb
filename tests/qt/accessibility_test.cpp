// What Qt's accessibility tells a screen reader of MAINFORM, read in process through QAccessible
// as the bridge to the accessibility bus reads it, and what the press actions and keys of the
// labels do beyond the contract of every window layer: the names, roles, descriptions and key
// bindings as the texts change, and the keys held down or pressed while a box is up.

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <memory>

#include "form/description/captions.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/qt/window.hpp"
#include "tests/qt/qt_testing.hpp"
#include "text/marks.hpp"
#include "text/testing/cp932.hpp"

using bidloom::testing::cp932;
namespace platform = bidloom::platform;
namespace form = bidloom::form;

namespace {

// Takes the UTF-8 text of this file's literals; the explicit length means the view need not end in
// a null character.
QString unicode(std::string_view readable) {
    return QString::fromUtf8(readable.data(), static_cast<qsizetype>(readable.size()));
}

// For texts the program holds as code page 932 bytes: they go through UTF-16 so that they can be
// compared with what Qt reports.
QString from_cp932(std::string_view bytes) {
    const std::u16string text = platform::cp932_to_utf16(bytes);
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Qt Test calls init before and cleanup after each test function, and for each row of a data
// table, so every case starts with a new window, while the sink is shared and has to be emptied.
class accessibility_test : public QObject {
    Q_OBJECT

    std::unique_ptr<platform::qt::window> window_;
    bidloom::qt_testing::recording_sink sink_;

    QWidget* control(const char* name) { return window_->widget(window_->control(name)); }
    // The native window exists only once the form has been shown, which init waits for; key events
    // are sent here so that they take Qt's usual way to the focused widget and the shortcuts.
    QWindow* qwindow() { return window_->widget(window_->form())->windowHandle(); }
    // MAINFORM is the form itself and is not looked up among the controls, so its name is handled
    // apart.
    QAccessibleInterface* accessible(const char* name) {
        QWidget* widget =
            QByteArray(name) == "MAINFORM" ? window_->widget(window_->form()) : control(name);
        return QAccessible::queryAccessibleInterface(widget);
    }
    // The input events the sink recorded, as strings such as "T_CTDAY CLICK", turned into a
    // QStringList so that QCOMPARE can print both sides when they differ.
    QStringList raised() const {
        QStringList list;
        for (const std::string& event : sink_.input_events()) list << QString::fromStdString(event);
        return list;
    }

  private slots:
    // The order matters: the form must be exposed before it can become active, and active before
    // the focus counts. A failed QVERIFY here keeps the test function from running on a half-ready
    // window. The final process_pending handles what the focus change leaves waiting.
    void init() {
        window_ = std::make_unique<platform::qt::window>();
        sink_.events.clear();
        window_->attach(sink_);
        QWidget* form = window_->widget(window_->form());
        QVERIFY(QTest::qWaitForWindowExposed(form));
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        window_->give_focus(window_->control("ED_FORM"));
        window_->process_pending();
    }
    // Destroys the window while the sink it was attached to still exists.
    void cleanup() { window_.reset(); }

    // An empty key means that no key clicks the control, and the test then expects no press action
    // except on a button. The title and day count expected here are set by the test itself before
    // it reads them.
    void each_control_tells_its_name_role_and_description_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("key");
        const QString title = unicode("Lotwright(Light) Ver1.0 ［ＨＴＭＬモード］");
        QTest::newRow("the window by its title")
            << "MAINFORM" << int(QAccessible::Client) << title << QString() << QString();
        QTest::newRow("the box by the instruction")
            << "ED_FORM" << int(QAccessible::EditableText)
            << unicode("内容を入力して、「実行」を押して下さい。") << QString() << QString();
        QTest::newRow("変換") << "T_CNVGO" << int(QAccessible::StaticText) << unicode("変換")
                              << "Alt+H"
                              << "Alt+H";
        QTest::newRow("取消") << "T_CNVNG" << int(QAccessible::StaticText) << unicode("取消")
                              << "Alt+T"
                              << "Alt+T";
        // The name keeps the leading space of " 5日", while the description has a single space
        // between the period's caption and the count.
        QTest::newRow("the day count")
            << "T_CTDAY" << int(QAccessible::StaticText) << unicode(" 5日")
            << unicode("オークション期間 5日 Alt+N") << "Alt+N";
        QTest::newRow("a label no key clicks")
            << "T_END" << int(QAccessible::StaticText) << unicode("日数") << QString() << QString();
        QTest::newRow("a button") << "BT_1" << int(QAccessible::Button) << unicode("実行")
                                  << QString() << QString();
    }
    void each_control_tells_its_name_role_and_description() {
        QFETCH(QString, control);
        QFETCH(int, role);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QString, key);
        window_->set_text(window_->form(), cp932("Lotwright(Light) Ver1.0 ［ＨＴＭＬモード］"));
        window_->set_text(window_->control("T_CTDAY"), cp932(" 5日"));
        // The temporary QByteArray lives until the end of this statement, long enough for the
        // lookup by name.
        QAccessibleInterface* object = accessible(control.toUtf8().constData());
        QVERIFY(object != nullptr);
        QCOMPARE(int(object->role()), role);
        QCOMPARE(object->text(QAccessible::Name), name);
        QCOMPARE(object->text(QAccessible::Description), description);
        QAccessibleActionInterface* actions = object->actionInterface();
        const QString press = QAccessibleActionInterface::pressAction();
        if (key.isEmpty()) {
            // Buttons have Qt's own press action; the box and the other labels none.
            if (actions != nullptr && role != int(QAccessible::Button))
                QVERIFY(!actions->actionNames().contains(press));
            return;
        }
        QVERIFY(actions != nullptr);
        // Compares the whole list, so a label with a key must offer the press action and nothing
        // else, and the next line allows it exactly one key.
        QCOMPARE(actions->actionNames(), QStringList{press});
        QCOMPARE(actions->keyBindingsForAction(press), QStringList{key});
    }

    // Qt reports a label's buddy as this relation, each entry pairing an interface with its
    // relation flags; the first half leads back to the widget.
    void the_instruction_is_the_boxs_label() {
        QAccessibleInterface* box = accessible("ED_FORM");
        const auto labels = box->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->object(), control("T_MSG"));
    }

    // Each change of the instruction renames the box and each step of the day count describes it
    // anew (the AT-SPI road shows the bridge telling a screen reader of it).
    void the_boxs_name_and_the_day_counts_description_follow_their_texts() {
        const std::string messages[] = {std::string(form::html_mode_message),
                                        std::string(bidloom::text::too_many_colours_message)};
        // Each message is set as code page 932 bytes and must come back as the box's name in
        // Unicode, with no further step between the two.
        for (const std::string& message : messages) {
            window_->set_text(window_->control("T_MSG"), message);
            QCOMPARE(accessible("ED_FORM")->text(QAccessible::Name), from_cp932(message));
        }
        // Without the leading space of " 5日" the description still has one space before the count,
        // as in the table above.
        window_->set_text(window_->control("T_CTDAY"), cp932("10日"));
        QCOMPARE(accessible("T_CTDAY")->text(QAccessible::Description),
                 unicode("オークション期間 10日 Alt+N"));
    }

    // An "&" in the instruction is no key of the label's own, and stays in its text.
    void an_ampersand_in_the_instruction_makes_no_key() {
        window_->set_text(window_->control("T_MSG"), "&X a&b");
        // In a QLabel with a buddy, "&X" would make Alt+X move the focus to that buddy, the box.
        // Starting from BT_1 makes such a move visible: the focus must still be there after both
        // keys.
        window_->give_focus(window_->control("BT_1"));
        QTest::keyClick(qwindow(), Qt::Key_X, Qt::AltModifier);
        QTest::keyClick(qwindow(), Qt::Key_B, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), control("BT_1"));
        QCOMPARE(accessible("ED_FORM")->text(QAccessible::Name), QString("&X a&b"));
        QCOMPARE(window_->get_text(window_->control("T_MSG")), std::string("&X a&b"));
        // Its text without "&" makes it the box's label again.
        window_->set_text(window_->control("T_MSG"), form::html_mode_message);
        QCOMPARE(qobject_cast<QLabel*>(control("T_MSG"))->buddy(), control("ED_FORM"));
    }

    void a_key_held_down_clicks_once() {
        // One press, two automatic repeats and the release, as a held key sends them. Only the
        // first press may click, and since init put the focus in the box, a repeat that got
        // through as typing would leave an "n" there.
        QTest::simulateEvent(qwindow(), true, Qt::Key_N, Qt::AltModifier, "n", false);
        QTest::simulateEvent(qwindow(), true, Qt::Key_N, Qt::AltModifier, "n", true);
        QTest::simulateEvent(qwindow(), true, Qt::Key_N, Qt::AltModifier, "n", true);
        QTest::simulateEvent(qwindow(), false, Qt::Key_N, Qt::AltModifier, "n", false);
        QCOMPARE(raised(), (QStringList{"T_CTDAY CLICK"}));
        QCOMPARE(window_->get_text(window_->control("ED_FORM")), std::string());
    }

    // While a question is up, MAINFORM takes no input: its labels' press actions do nothing
    // either.
    void no_press_action_while_a_question_is_up() {
        // Has to be queued before ask, which returns only once the question is answered; the timer
        // fires when the question's event loop runs, so the action is tried while the box is up.
        QTimer::singleShot(0, [this] {
            accessible("T_CTDAY")->actionInterface()->doAction(
                QAccessibleActionInterface::pressAction());
        });
        bidloom::qt_testing::answer_next_box(QMessageBox::No);
        QCOMPARE(window_->ask(window_->form(), form::title_base, form::cancel_question),
                 platform::answer::no);
        QCOMPARE(raised(), QStringList{});
        // The same action after the answer does click, which shows that the question, and not a
        // dead action, kept the list empty above.
        accessible("T_CTDAY")->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        QCOMPARE(raised(), (QStringList{"T_CTDAY CLICK"}));
    }
};

// Supplies main with a QApplication and runs the private slots. The class with Q_OBJECT is defined
// in a source file, so its generated moc code has to be included after it.
QTEST_MAIN(accessibility_test)
#include "accessibility_test.moc"
