#pragma once
// What the Qt tests share: a sink that records the events raised, and modal boxes answered the way
// a seller answers them, with a mouse click (or Enter) on the box once it is up.

#include <QMessageBox>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "form/runtime.hpp"
#include "platform/window_layer.hpp"

namespace bidloom::qt_testing {

struct recording_sink final : platform::event_sink {
    // "<source> <event>", in the order raised.
    std::vector<std::string> events;
    void raise(platform::handle, platform::place from, platform::event_kind kind) override {
        events.push_back(std::string(form::name_at(form::mainform, from)) + " " +
                         std::string(form::event_word(kind)));
    }
    // Without the edit box's own CHANGE, SETFOCUS and KILLFOCUS.
    std::vector<std::string> input_events() const;
};

// What a box showed when it was answered.
struct modal_box {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // The words on the buttons, in the order of the standard buttons' values.
    QStringList button_words;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    bool modal = false;
    QWidget* parent = nullptr;
    int times_shown = 0;
};

// Answers the next modal box by a click on `button`, and, if it comes up again, on `then`.
// NoButton ends the box without any of its buttons. `seen` (may be null) records what it showed.
void answer_next_box(QMessageBox::StandardButton button, modal_box* seen = nullptr,
                     QMessageBox::StandardButton then = QMessageBox::NoButton);

// Answers the next modal box by pressing Enter, as a seller accepts its default.
void answer_next_box_with_enter(modal_box* seen = nullptr);

}  // namespace bidloom::qt_testing
