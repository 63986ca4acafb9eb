#pragma once
// The processors that the converter's threads may use.

#include <cstddef>

namespace bidloom::cli {

// The processors that this process may run on.
std::size_t available_processors();

}  // namespace bidloom::cli
