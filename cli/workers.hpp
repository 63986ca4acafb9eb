#pragma once
// Work shared among threads: the pieces of a large text are converted side by side.

#include <cstddef>
#include <functional>

namespace bidloom::cli {

// The processors that this process may run on.
std::size_t available_processors();

// Calls work(worker, item) once for every item below `items`, on at most `workers` threads, each
// with its own worker number below `workers`; the items go out in order as threads come free.
// Returns when every call has returned.
void share_out(std::size_t items, std::size_t workers,
               const std::function<void(std::size_t worker, std::size_t item)>& work);

}  // namespace bidloom::cli
