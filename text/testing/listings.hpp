#pragma once
// Listings for the benchmarks of both layers, the same bytes on each.

#include <cstddef>
#include <string>

namespace bidloom::testing {

// A listing of at least `bytes` bytes in code page 932 as sellers write it, marks and tags of their
// own: a centred heading, a table typed over lines, a list, a link; CR LF between the lines.
std::string seller_listing(std::size_t bytes);

}  // namespace bidloom::testing
