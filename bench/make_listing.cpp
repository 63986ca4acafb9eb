// Writes a listing-like text of the given size to standard output, in code page 932 or UTF-8, for
// the whole-process comparison of scripts/bench.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/listing.hpp"
#include "platform/codepage/codepage.hpp"
#include "text/utf8.hpp"

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[2], "cp932") != 0 && std::strcmp(argv[2], "utf-8") != 0)) {
        std::fprintf(stderr, "usage: bidloom-make-listing BYTES cp932|utf-8\n");
        return 2;
    }
    std::string text = bidloom::bench::make_listing(std::strtoull(argv[1], nullptr, 10));
    if (std::strcmp(argv[2], "utf-8") == 0) {
        text = bidloom::text::utf16_to_utf8(bidloom::platform::cp932_to_utf16(text));
    }
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
