/*
 * Turns window events into handler calls in two stages. Raising an event builds a handler name
 * from the control's name and the event's word, looks the handler up and queues it with its
 * source; the loop later takes it off and runs it. Handlers therefore run from the loop, not from
 * inside raise.
 */
#include "form/runtime.hpp"

namespace bidloom::form {

std::string_view event_word(platform::event_kind kind) {
    switch (kind) {
        case platform::event_kind::on:
            return "ON";
        case platform::event_kind::click:
            return "CLICK";
        case platform::event_kind::dblclick:
            return "DBLCLICK";
        case platform::event_kind::change:
            return "CHANGE";
        case platform::event_kind::setfocus:
            return "SETFOCUS";
        case platform::event_kind::killfocus:
            return "KILLFOCUS";
        case platform::event_kind::queryclose:
            return "QUERYCLOSE";
    }
    return {};
}

// Raises only ASCII a to z, whatever the locale: "t_ctday" with a double click gives
// "FE$T_CTDAY_DBLCLICK".
std::string handler_name(std::string_view source_name, platform::event_kind kind) {
    std::string name = "FE$";
    for (char c : source_name)
        name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    name += '_';
    name += event_word(kind);
    return name;
}

std::string_view name_at(const window_description& description, platform::place at) {
    // Tested before the range check, since this value stands for the window and not for an index
    // into controls.
    if (at == platform::window_itself) return description.name;
    if (at < description.controls.size()) return description.controls[at].name;
    return {};
}

void event_binding::raise(platform::handle source, platform::place from,
                          platform::event_kind kind) {
    const std::string_view name = name_at(description_, from);
    if (name.empty()) return;
    const handler run = find_handler(handler_name(name, kind));
    if (run == nullptr || pending_.size() >= capacity) return;
    pending_.push_back({run, source});
}

std::optional<pending_event> event_binding::take() {
    if (pending_.empty()) return std::nullopt;
    pending_event next = pending_.front();
    pending_.pop_front();
    return next;
}

void run_event_loop(program_context& context, event_binding& events) {
    // Checked again after each handler, so events still waiting when one closes the window are not
    // run.
    while (context.form_exists(site::event_loop_window_closed)) {
        if (auto next = events.take()) {
            next->run(context, next->source);
        } else {
            context.process_one(site::event_loop_message);
        }
    }
}

}  // namespace bidloom::form
