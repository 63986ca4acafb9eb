/*
 * Answers message boxes from timers, because a modal box holds up the code that opened it until it
 * is closed. Arming an answer queues one or two steps in a shared state and returns at once; a
 * timer then looks for the box, records what it shows and plays the next step on it. The state
 * lives as long as a pending timer holds it. The caller must arm the answer before the action that
 * opens the box and keep its record alive until the box has been answered.
 */
#include "tests/qt/qt_testing.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

namespace bidloom::qt_testing {

std::vector<std::string> recording_sink::input_events() const {
    std::vector<std::string> kept;
    for (const std::string& event : events) {
        // The space in the prefix keeps the events of a control whose name merely begins with
        // ED_FORM.
        if (event.rfind("ED_FORM ", 0) != 0) kept.push_back(event);
    }
    return kept;
}

namespace {

struct answering {
    std::deque<std::function<void(QMessageBox*)>> steps;
    modal_box* seen = nullptr;
    QPointer<QMessageBox> last_shown;
    int ticks = 0;
};

void record(QMessageBox* box, modal_box* seen) {
    if (seen == nullptr) return;
    seen->caption = box->windowTitle();
    seen->text = box->text();
    seen->icon = box->icon();
    seen->buttons = box->standardButtons();
    seen->button_words.clear();
    // Standard buttons are single bits, so walking the bits upwards finds those present in the
    // order of their values; button() gives null for the rest.
    for (unsigned bit = 0; bit < 32; ++bit) {
        const auto standard = static_cast<QMessageBox::StandardButton>(1u << bit);
        if (QAbstractButton* shown = box->button(standard)) seen->button_words << shown->text();
    }
    seen->default_button = box->defaultButton() != nullptr
                               ? box->standardButton(box->defaultButton())
                               : QMessageBox::NoButton;
    seen->modal = box->isModal();
    seen->parent = box->parentWidget();
    ++seen->times_shown;
}

// Looks for the box every few milliseconds while the program's loop or the box's own loop runs;
// gives up after ten seconds so that a box that never comes fails the test instead of hanging it.
void poll(const std::shared_ptr<answering>& state) {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box != nullptr && box->isVisible() && QTest::qWaitForWindowExposed(box, 1000)) {
        // Recorded before the step, which closes the box. The step leaves the queue before it
        // runs, so the state is up to date if events are handled meanwhile.
        record(box, state->seen);
        auto step = std::move(state->steps.front());
        state->steps.pop_front();
        step(box);
        if (state->steps.empty()) return;
        // The same box comes up again only after this answer has closed it.
        QTimer::singleShot(20, [state] { poll(state); });
        return;
    }
    // The count is not reset between two boxes, so both share the limit.
    if (++state->ticks > 1000) return;
    QTimer::singleShot(10, [state] { poll(state); });
}

std::function<void(QMessageBox*)> click(QMessageBox::StandardButton button) {
    return [button](QMessageBox* box) {
        if (button == QMessageBox::NoButton) {
            box->done(0);
            return;
        }
        QAbstractButton* target = box->button(button);
        if (target == nullptr) {
            box->done(0);  // the test's answer is missing; the box says what it offered
            return;
        }
        QTest::mouseClick(target, Qt::LeftButton);
    };
}

}  // namespace

void answer_next_box(QMessageBox::StandardButton button, modal_box* seen,
                     QMessageBox::StandardButton then) {
    auto state = std::make_shared<answering>();
    state->seen = seen;
    // Clears an earlier box's record, so times_shown stays 0 if no box comes.
    if (seen != nullptr) *seen = modal_box{};
    state->steps.push_back(click(button));
    if (then != QMessageBox::NoButton) state->steps.push_back(click(then));
    QTimer::singleShot(0, [state] { poll(state); });
}

void answer_next_box_with_enter(modal_box* seen) {
    auto state = std::make_shared<answering>();
    state->seen = seen;
    if (seen != nullptr) *seen = modal_box{};
    // The key goes to the box's window and names no button, so the box itself decides what Enter
    // means.
    state->steps.push_back(
        [](QMessageBox* box) { QTest::keyClick(box->windowHandle(), Qt::Key_Return); });
    QTimer::singleShot(0, [state] { poll(state); });
}

}  // namespace bidloom::qt_testing
