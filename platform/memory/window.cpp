/*
 * Simulates the program's window and the person using it, without a real desktop. Each
 * seller_input method only queues a step; the window later takes steps off the queue, and a step
 * changes the window's state and raises events, which are recorded and passed to the sink. Handles
 * are positions: form_handle is the window itself, form_handle + 1 + i is control i, and a focus
 * of 0 means none. Once exists_ is false, looking up or changing a control by handle fails with
 * no_such_window.
 */
#include "platform/memory/window.hpp"

#include <stdexcept>

#include "form/description/access.hpp"
#include "form/description/tab_ring.hpp"

#include "platform/failure.hpp"

namespace bidloom::platform::memory {

// Replaces the whole text and raises one change event. The view is copied because the step runs
// later, when the caller's text may be gone.
void seller_input::type(std::string_view text) {
    steps_.push_back([text = std::string(text)](window& window) {
        window.named("ED_FORM").text = text;
        window.raise("ED_FORM", event_kind::change);
    });
}

// The name is looked up when the step runs, so a wrong one throws while the window processes input
// and not at this call.
void seller_input::press(std::string_view button) {
    steps_.push_back([button = std::string(button)](window& window) {
        const auto& control = window.named(button);
        if (control.kind != form::control_kind::command_button)
            throw std::logic_error("no button: " + button);
        if (!control.visible) return;
        // A button takes the focus when it is pressed with the mouse.
        window.focus_ = window.control(button);
        // Raised after the focus has moved, so the handler sees the button focused and a focus
        // that it sets itself stays.
        window.raise(button, event_kind::on);
    });
}

void seller_input::click(std::string_view label) {
    steps_.push_back([label = std::string(label)](window& window) {
        const auto& control = window.named(label);
        if (control.kind != form::control_kind::label) throw std::logic_error("no label: " + label);
        if (control.visible) window.raise(label, event_kind::click);
    });
}

// Two steps are queued, click and then dblclick. Visibility is read again for the second, so a
// click handler that hides the label prevents the dblclick.
void seller_input::double_click(std::string_view label) {
    click(label);
    steps_.push_back([label = std::string(label)](window& window) {
        if (window.named(label).visible) window.raise(label, event_kind::dblclick);
    });
}

void seller_input::tab(bool backwards) {
    steps_.push_back([backwards](window& window) {
        const place next =
            form::next_tab_stop(window.description_, window.place_of(window.focus_), backwards,
                                [&window](place stop) { return window.controls_[stop].visible; });
        // window_itself is not an index, so it is mapped apart; place 2, for instance, becomes
        // form_handle + 3. Moving the focus raises no event.
        window.focus_ =
            next == window_itself ? window::form_handle : window::form_handle + 1 + next;
    });
}

void seller_input::enter() {
    steps_.push_back([](window& window) {
        // control_of throws for both of these handles, so Enter without a focused control has to
        // end here.
        if (window.focus_ == window::form_handle || window.focus_ == 0) return;
        window::control_state& focused = window.control_of(window.focus_);
        if (focused.kind == form::control_kind::edit_box) {
            focused.text += "\r\n";
            window.raise(focused.name, event_kind::change);
        } else if (focused.kind == form::control_kind::command_button) {
            window.raise(focused.name, event_kind::on);
        }
    });
}

void seller_input::alt_key(char letter) {
    steps_.push_back([letter](window& window) {
        const place at = form::label_of_key(window.description_, letter);
        if (at != window_itself && window.controls_[at].visible)
            window.raise(window.controls_[at].name, event_kind::click);
    });
}

// An unknown name throws, but a control that is hidden or has no access key is passed over
// silently.
void seller_input::press_action(std::string_view control) {
    steps_.push_back([control = std::string(control)](window& window) {
        const place at = form::place_named(window.description_, control);
        if (at == window_itself) throw std::logic_error("no control: " + control);
        if (form::access_key(window.description_, at) != 0 && window.controls_[at].visible)
            window.raise(control, event_kind::click);
    });
}

void seller_input::close() {
    steps_.push_back([](window& window) {
        // The event comes first so that its handler can still use the controls. The window then
        // goes without asking the handler for consent.
        window.raise("MAINFORM", event_kind::queryclose);
        window.exists_ = false;
    });
}

void seller_input::meanwhile(std::function<void()> action) {
    steps_.push_back([action = std::move(action)](window&) { action(); });
}

window::window(const form::window_description& description)
    : description_(description), title_(description.title) {
    // The order of the description is kept, because the places that the form functions return are
    // used as indexes into controls_.
    for (const auto& control : description.controls) {
        controls_.push_back({std::string(control.name), control.kind, std::string(control.text),
                             control.visible_at_start});
    }
}

// Throws invalid_argument instead of a platform failure, and still answers after the window has
// closed.
const std::string& window::text(std::string_view control) const {
    const control_state* found = find(control);
    if (found == nullptr) throw std::invalid_argument("no control " + std::string(control));
    return found->text;
}

bool window::visible(std::string_view control) const {
    const control_state* found = find(control);
    if (found == nullptr) throw std::invalid_argument("no control " + std::string(control));
    return found->visible;
}

std::string window::focus() const {
    return focus_ == 0 ? "" : name_of(focus_);
}

std::string window::preview_html() const {
    return preview_ == nullptr ? std::string() : preview_->preview_html(text("ED_FORM"));
}

handle window::form() {
    if (!exists_) throw failure(error::no_such_window, "");
    return form_handle;
}

handle window::control(std::string_view name) {
    if (!exists_) throw failure(error::no_such_window, "");
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i].name == name) return form_handle + 1 + i;
    }
    throw failure(error::no_such_control, "");
}

void window::set_text(handle target, std::string_view text) {
    // The window keeps what comes before a NUL, as the system's controls do.
    const std::string_view kept = text.substr(0, text.find('\0'));
    // After closing, form_handle falls through to control_of, which throws no_such_window. Setting
    // a text here raises no change event, unlike typing.
    if (target == form_handle && exists_) {
        title_ = kept;
    } else {
        control_of(target).text = kept;
    }
}

std::string window::get_text(handle target) {
    if (target == form_handle && exists_) return title_;
    return control_of(target).text;
}

void window::show(handle target, bool visible) {
    control_of(target).visible = visible;
}

void window::give_focus(handle target) {
    // Called only for its check of the handle. The form's handle is left out because control_of
    // refuses it, so the next line checks that case.
    if (target != form_handle) control_of(target);
    if (!exists_) throw failure(error::no_such_window, "");
    focus_ = target;
}

answer window::ask(handle owner, std::string_view caption, std::string_view text) {
    // Recorded before the answers are checked, so the question can be seen even when none is left
    // and this throws.
    questions.push_back({name_of(owner), std::string(caption), std::string(text)});
    if (answers.empty()) throw std::logic_error("a question nobody answers: " + std::string(text));
    const answer given = answers.front();
    answers.pop_front();
    return given;
}

void window::tell(handle owner, std::string_view caption, std::string_view text) {
    messages.push_back({name_of(owner), std::string(caption), std::string(text)});
}

void window::show_notice(notice_kind kind, std::string_view caption, std::string_view text) {
    notices.push_back({kind, std::string(caption), std::string(text)});
}

// The queue is looked at anew each round, so steps added by a handler run too. A step that closes
// the window leaves the rest unrun, and the seller queue is not touched here.
void window::process_pending() {
    while (exists_ && !during_start_up.steps_.empty()) run_step(during_start_up);
}

// Runs one step at most, with start-up input ahead of the seller's. Closing when both queues are
// empty lets a loop that waits for the window to go come to its end.
void window::process_one() {
    if (!during_start_up.steps_.empty()) {
        run_step(during_start_up);
    } else if (!seller.steps_.empty()) {
        run_step(seller);
    } else {
        // The seller is done: the close box.
        raise("MAINFORM", event_kind::queryclose);
        exists_ = false;
    }
}

// With 3 controls the valid handles are form_handle + 1 to form_handle + 3, and the first gives
// controls_[0]. The form's own handle is refused.
window::control_state& window::control_of(handle target) {
    if (!exists_ || target <= form_handle || target > form_handle + controls_.size()) {
        throw failure(error::no_such_window, "");
    }
    return controls_[target - form_handle - 1];
}

// Any handle that is no control's, 0 included, counts as the window itself, so tabbing without a
// focus starts from there.
place window::place_of(handle target) const {
    if (target > form_handle && target <= form_handle + controls_.size())
        return target - form_handle - 1;
    return window_itself;
}

const window::control_state* window::find(std::string_view name) const {
    for (const auto& control : controls_) {
        if (control.name == name) return &control;
    }
    return nullptr;
}

window::control_state& window::named(std::string_view name) {
    for (auto& control : controls_) {
        if (control.name == name) return control;
    }
    throw std::invalid_argument("no control " + std::string(name));
}

std::string window::name_of(handle target) const {
    if (target == form_handle) return "MAINFORM";
    if (target > form_handle && target <= form_handle + controls_.size()) {
        return controls_[target - form_handle - 1].name;
    }
    return "?";
}

// The event is recorded even when no sink is attached. A source that matches no control, such as
// MAINFORM, keeps the form's handle and window_itself.
void window::raise(std::string_view source, event_kind kind) {
    raised.push_back({std::string(source), kind});
    handle handle = form_handle;
    place from = window_itself;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i].name == source) {
            handle = form_handle + 1 + i;
            from = i;
        }
    }
    if (sink_ != nullptr) sink_->raise(handle, from, kind);
}

void window::run_step(seller_input& input) {
    // The step leaves the queue before it runs, since its handler may call process_pending and
    // would otherwise start the same step again. Callers make sure that the queue is not empty.
    auto step = std::move(input.steps_.front());
    input.steps_.pop_front();
    step(*this);
}

}  // namespace bidloom::platform::memory
