/*
 * Builds the ring of Tab stops afresh on each call and walks it from the current stop to the next
 * one that is shown.
 */
#include "form/description/tab_ring.hpp"

#include <vector>

namespace bidloom::form {

platform::place next_tab_stop(const window_description& description, platform::place from,
                              bool backwards, const std::function<bool(platform::place)>& shown) {
    std::vector<platform::place> ring;
    for (platform::place at = 0; at < description.controls.size(); ++at)
        if (description.controls[at].tab_stop) ring.push_back(at);
    ring.push_back(platform::window_itself);

    const std::size_t size = ring.size();
    std::size_t index = size - 1;
    for (std::size_t i = 0; i < size; ++i)
        if (ring[i] == from) index = i;
    do {
        // The window itself ends the search, so the loop stops even if every control is hidden.
        // Adding size keeps the unsigned index from wrapping: backwards from ED_FORM in MAINFORM's
        // ring of five, (0 + 5 - 1) % 5 = 4, the window.
        index = backwards ? (index + size - 1) % size : (index + 1) % size;
    } while (ring[index] != platform::window_itself && !shown(ring[index]));
    return ring[index];
}

}  // namespace bidloom::form
