#pragma once
// Listing-like text for the benchmarks: Japanese lines of a few phrases with CR LF between them,
// marks here and there, and now and then a line with many "＃".

#include <cstddef>
#include <string>

namespace bidloom::bench {

// About `size` bytes of code page 932 text, the same for the same size; with `blank_lines`, a
// line in ten is empty, as between the paragraphs of a listing.
std::string make_listing(std::size_t size, bool blank_lines = false);

}  // namespace bidloom::bench
