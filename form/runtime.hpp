#pragma once
// The form runtime: events bound to handlers by name, waiting in order, and the event loop.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "form/context.hpp"
#include "form/description/window_description.hpp"
#include "form/handlers.hpp"
#include "platform/window_layer.hpp"

namespace bidloom::form {

// The event's name in a handler's name: "ON", "CLICK", "DBLCLICK", ...
std::string_view event_word(platform::event_kind kind);

// "FE$", the name in upper case, "_" and the event: "FE$BT_1_ON".
std::string handler_name(std::string_view source_name, platform::event_kind kind);

// The name of the window or control at that place of the description; empty for no place in it.
std::string_view name_at(const window_description& description, platform::place at);

struct pending_event {
    handler run;
    platform::handle source;
};

// Takes the events that the window layer raises from the window built from `description`. An
// event the program has no handler for is discarded at once; of the others at most 64 wait, oldest
// first, and more are dropped.
class event_binding final : public platform::event_sink {
  public:
    static constexpr std::size_t capacity = 64;

    explicit event_binding(const window_description& description = mainform)
        : description_(description) {}

    void raise(platform::handle source, platform::place from, platform::event_kind kind) override;

    // The oldest waiting event, taken off the list.
    std::optional<pending_event> take();
    std::size_t pending() const { return pending_.size(); }

  private:
    const window_description& description_;
    std::deque<pending_event> pending_;
};

// Runs the waiting events' handlers one at a time, each to its end, and lets the window handle its
// messages when none waits; returns when MAINFORM no longer exists.
void run_event_loop(program_context& context, event_binding& events);

}  // namespace bidloom::form
