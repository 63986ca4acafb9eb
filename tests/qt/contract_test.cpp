// The Qt window layer meets the contract of every window layer, with real input: mouse and key
// events delivered to the window as the platform delivers them, on the platform that
// QT_QPA_PLATFORM names (offscreen, or xcb on an X display).

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "form/description/window_description.hpp"
#include "platform/qt/window.hpp"
#include "tests/contract/window_layer_contract.hpp"

namespace bidloom::platform::qt {
namespace {

// The window shown and active, as the seller finds it; every press is followed by the messages
// it leads to, as the program's loop handles them.
class window_under_test final : public contract::layer_under_test {
  public:
    window_under_test() {
        QWidget* form = window_.widget(window_.form());
        if (!QTest::qWaitForWindowExposed(form)) ADD_FAILURE() << "the window was never shown";
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form)) ADD_FAILURE() << "the window never became active";
        window_.process_pending();
    }

    window_layer& layer() override { return window_; }

    void press_button(std::string_view name) override {
        QTest::mouseClick(qwindow(), Qt::LeftButton, {}, centre_of(name));
        window_.process_pending();
    }
    void click_label(std::string_view name) override {
        // At the label's place in the window: a hidden label is missed, as a seller misses it.
        QTest::mouseClick(qwindow(), Qt::LeftButton, {}, centre_of(name));
        window_.process_pending();
    }
    void double_click_label(std::string_view name) override {
        QTest::mouseDClick(qwindow(), Qt::LeftButton, {}, centre_of(name));
        window_.process_pending();
    }
    void press_tab(bool shift) override {
        if (shift) {
            QTest::keyClick(qwindow(), Qt::Key_Backtab, Qt::ShiftModifier);
        } else {
            QTest::keyClick(qwindow(), Qt::Key_Tab);
        }
        window_.process_pending();
    }
    void press_enter() override {
        QTest::keyClick(qwindow(), Qt::Key_Return);
        window_.process_pending();
    }
    void press_with_alt(char letter) override {
        QTest::keyClick(qwindow(), static_cast<Qt::Key>(letter), Qt::AltModifier);
        window_.process_pending();
    }
    void press_action(std::string_view name) override {
        // As a screen reader does it, through the label's accessible interface.
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(window_.widget(window_.control(name)));
        ASSERT_NE(accessible, nullptr);
        QAccessibleActionInterface* actions = accessible->actionInterface();
        if (actions != nullptr &&
            actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
            actions->doAction(QAccessibleActionInterface::pressAction());
        window_.process_pending();
    }
    void close_window() override {
        // As the close box asks it: through the platform's window, which hands Qt a close request.
        qwindow()->close();
        window_.process_pending();
    }
    std::string focused() override {
        const QWidget* has = QApplication::focusWidget();
        if (has == nullptr || !window_.form_exists()) return {};
        if (has == window_.widget(window_.form())) return std::string(form::mainform.name);
        for (const form::control_description& control : form::mainform.controls) {
            const QWidget* widget = window_.widget(window_.control(control.name));
            if (has == widget) return std::string(control.name);
        }
        return {};
    }

  private:
    QWindow* qwindow() { return window_.widget(window_.form())->windowHandle(); }
    // The middle of a control, in the window's own coordinates.
    QPoint centre_of(std::string_view name) {
        const QWidget* control = window_.widget(window_.control(name));
        return control->geometry().center();
    }

    window window_;
};

std::unique_ptr<contract::layer_under_test> make_window_under_test() {
    return std::make_unique<window_under_test>();
}

using contract::window_layer_contract;
INSTANTIATE_TEST_SUITE_P(qt, window_layer_contract,
                         ::testing::Values(contract::layer_factory{make_window_under_test}));

}  // namespace
}  // namespace bidloom::platform::qt

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // On the X platform the window needs a display; without one the cases are skipped.
    if (qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("xcb")) &&
        qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::puts("skipped: no X display (DISPLAY is unset)");
        return 77;
    }
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
