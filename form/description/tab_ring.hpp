#pragma once
// The Tab ring of the window: its controls that are Tab stops, in creation order, then the window
// itself as the last stop of the round.

#include <functional>

#include "form/description/window_description.hpp"
#include "platform/window_layer.hpp"

namespace bidloom::form {

// The stop that Tab (or Shift+Tab, `backwards`) moves the focus to from `from`, a place of the
// description or platform::window_itself; from anything that is no stop it moves as from the
// window itself. Stops that `shown` says are hidden are passed over; the window itself is always
// there.
platform::place next_tab_stop(const window_description& description, platform::place from,
                              bool backwards, const std::function<bool(platform::place)>& shown);

}  // namespace bidloom::form
