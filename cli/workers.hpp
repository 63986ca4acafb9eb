#pragma once
// The converter's threads: a small ordered parallel map, and the processors that it may use.

#include <cstddef>
#include <functional>

namespace bidloom::cli {

// The processors that this process may run on.
std::size_t available_processors();

// The slots that ordered_map uses for `workers` threads and `count` items.
std::size_t map_slots(std::size_t count, std::size_t workers);

// Calls make(i, slot) for every i from 0 to count - 1 on up to `workers` threads, and take(i,
// slot) in the order of i on the calling thread, while it returns true; slot is the index of the
// caller's slot (below map_slots(count, workers)) that item i is made in and taken from. Thread k
// makes the items k, k + n, k + 2n ... of n threads, into two slots of its own in turn, so that it
// makes the next while the one before is taken; a slot can keep its room from one item to the
// next. A fault of make() is thrown again here, after every thread has stopped. With one worker
// (or where the system gives no thread), everything runs on the calling thread.
void ordered_map(std::size_t count, std::size_t workers,
                 const std::function<void(std::size_t item, std::size_t slot)>& make,
                 const std::function<bool(std::size_t item, std::size_t slot)>& take);

}  // namespace bidloom::cli
