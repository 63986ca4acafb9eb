/*
 * Plays a scripted seller against the program without a real window: input calls only queue steps,
 * and a step runs later, when the program asks for pending or next messages. Typing and pressing a
 * button change the stored state before their event is raised, so a handler sees the window as the
 * seller left it. Handles are computed from a control's place in the list, so that list must keep
 * its order after construction. Once the window is closed, reading or writing through a handle
 * throws, while text() and visible() still work for a test's checks.
 */
#include "tests/program/memory_window.hpp"

#include <gtest/gtest.h>

#include "platform/failure.hpp"

namespace bidloom::testing {

// The text is copied into the step because the caller's view may be gone by the time the step
// runs. A handler of CHANGE that reads ED_FORM gets the new text.
void seller_input::type(std::string_view text) {
    steps_.push_back([text = std::string(text)](memory_window& window) {
        window.named("ED_FORM").text = text;
        window.raise("ED_FORM", "CHANGE");
    });
}

void seller_input::press(std::string_view button) {
    steps_.push_back([button = std::string(button)](memory_window& window) {
        const auto& control = window.named(button);
        ASSERT_EQ(control.kind, form::control_kind::command_button) << button;
        // A hidden button takes neither the focus nor the event.
        if (!control.visible) return;
        // A button takes the focus when it is pressed with the mouse.
        window.focus_ = window.control(button);
        window.raise(button, "ON");
    });
}

void seller_input::click(std::string_view label) {
    steps_.push_back([label = std::string(label)](memory_window& window) {
        const auto& control = window.named(label);
        ASSERT_EQ(control.kind, form::control_kind::label) << label;
        if (control.visible) window.raise(label, "CLICK");
    });
}

void seller_input::double_click(std::string_view label) {
    click(label);
    steps_.push_back([label = std::string(label)](memory_window& window) {
        // Looked up again because the handler of the first CLICK may have hidden the label in
        // between.
        if (window.named(label).visible) window.raise(label, "DBLCLICK");
    });
}

void seller_input::close() {
    steps_.push_back([](memory_window& window) {
        window.raise("MAINFORM", "QUERYCLOSE");
        // Set after the event, so the handler of QUERYCLOSE still finds a window to work with.
        window.exists_ = false;
    });
}

void seller_input::meanwhile(std::function<void()> action) {
    steps_.push_back([action = std::move(action)](memory_window&) { action(); });
}

memory_window::memory_window(const form::window_description& description)
    : title_(description.title) {
    for (const auto& control : description.controls) {
        // Controls without a name get no handle: handles count the named ones only.
        if (control.name.empty()) continue;
        controls_.push_back({std::string(control.name), control.kind, std::string(control.text),
                             control.visible_at_start});
    }
}

const std::string& memory_window::text(std::string_view control) const {
    const control_state* found = find(control);
    if (found == nullptr) throw std::invalid_argument("no control " + std::string(control));
    return found->text;
}

bool memory_window::visible(std::string_view control) const {
    const control_state* found = find(control);
    if (found == nullptr) throw std::invalid_argument("no control " + std::string(control));
    return found->visible;
}

std::string memory_window::focus() const {
    return focus_ == 0 ? "" : name_of(focus_);
}

platform::handle memory_window::form() {
    if (!exists_) throw platform::failure(platform::error::no_such_window, "");
    return form_handle;
}

platform::handle memory_window::control(std::string_view name) {
    if (!exists_) throw platform::failure(platform::error::no_such_window, "");
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        // The form is 1, so the first control is 2 and the third is 1 + 1 + 2 = 4.
        if (controls_[i].name == name) return form_handle + 1 + i;
    }
    throw platform::failure(platform::error::no_such_control, "");
}

void memory_window::set_text(platform::handle target, std::string_view text) {
    // The window keeps what comes before a NUL, as the system's controls do.
    const std::string_view kept = text.substr(0, text.find('\0'));
    // After closing, the form's own handle falls through to control_of, which throws.
    if (target == form_handle && exists_) {
        title_ = kept;
    } else {
        control_of(target).text = kept;
    }
}

std::string memory_window::get_text(platform::handle target) {
    if (target == form_handle && exists_) return title_;
    return control_of(target).text;
}

void memory_window::show(platform::handle target, bool visible) {
    control_of(target).visible = visible;
}

void memory_window::give_focus(platform::handle target) {
    if (target != form_handle) control_of(target);
    if (!exists_) throw platform::failure(platform::error::no_such_window, "");
    focus_ = target;
}

platform::answer memory_window::ask(platform::handle owner, std::string_view caption,
                                    std::string_view text) {
    questions.push_back({name_of(owner), std::string(caption), std::string(text)});
    // The question is already recorded here. With no scripted answer the test fails, but the
    // program goes on with a no.
    if (answers.empty()) {
        ADD_FAILURE() << "a question nobody answers: " << text;
        return platform::answer::no;
    }
    const platform::answer given = answers.front();
    answers.pop_front();
    return given;
}

void memory_window::tell(platform::handle owner, std::string_view caption, std::string_view text) {
    messages.push_back({name_of(owner), std::string(caption), std::string(text)});
}

void memory_window::show_notice(platform::notice_kind kind, std::string_view caption,
                                std::string_view text) {
    notices.push_back({kind, std::string(caption), std::string(text)});
}

// The seller's own input stays queued here. A step that closes the window ends the loop with the
// rest unplayed.
void memory_window::process_pending() {
    while (exists_ && !during_start_up.steps_.empty()) run_step(during_start_up);
}

void memory_window::process_one() {
    // Start-up input left over goes first. With both scripts empty the window closes, so an event
    // loop that tests form_exists() comes to an end.
    if (!during_start_up.steps_.empty()) {
        run_step(during_start_up);
    } else if (!seller.steps_.empty()) {
        run_step(seller);
    } else {
        // The seller is done: the close box.
        raise("MAINFORM", "QUERYCLOSE");
        exists_ = false;
    }
}

memory_window::control_state& memory_window::control_of(platform::handle target) {
    // With three controls the valid handles run from 2 to 4.
    if (!exists_ || target <= form_handle || target > form_handle + controls_.size()) {
        throw platform::failure(platform::error::no_such_window, "");
    }
    return controls_[target - form_handle - 1];
}

const memory_window::control_state* memory_window::find(std::string_view name) const {
    for (const auto& control : controls_) {
        if (control.name == name) return &control;
    }
    return nullptr;
}

memory_window::control_state& memory_window::named(std::string_view name) {
    for (auto& control : controls_) {
        if (control.name == name) return control;
    }
    throw std::invalid_argument("no control " + std::string(name));
}

std::string memory_window::name_of(platform::handle target) const {
    if (target == form_handle) return "MAINFORM";
    if (target > form_handle && target <= form_handle + controls_.size()) {
        return controls_[target - form_handle - 1].name;
    }
    // Reached for 0 or an unknown handle, so recording an owner does not throw.
    return "?";
}

void memory_window::raise(std::string_view source, std::string_view event) {
    // Recorded before the sink is called, so the event is listed even when its handler throws.
    raised.push_back(std::string(source) + " " + std::string(event));
    platform::handle handle = form_handle;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i].name == source) handle = form_handle + 1 + i;
    }
    if (sink_ != nullptr) sink_->raise(handle, source, event);
}

void memory_window::run_step(seller_input& input) {
    // Moved out and popped before it runs, so a step that throws is not played again. The queue
    // must not be empty.
    auto step = std::move(input.steps_.front());
    input.steps_.pop_front();
    step(*this);
}

}  // namespace bidloom::testing
