// Writes a listing-like text for the whole-process comparison of scripts/bench, a line in ten
// empty:
//   bidloom-make-listing BYTES cp932|utf-8       about BYTES of it in that encoding, to standard
//                                                output
//   bidloom-make-listing BYTES pair CP932 UTF8   the same text in both encodings, about BYTES of
//                                                it in UTF-8, into the two files

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/listing.hpp"
#include "platform/codepage/codepage.hpp"
#include "text/utf8.hpp"

namespace {

// A listing whose UTF-8 takes about half as many bytes again as its code page 932.
std::string in_utf8(const std::string& cp932) {
    return bidloom::text::utf16_to_utf8(bidloom::platform::cp932_to_utf16(cp932));
}

bool write(const char* name, const std::string& text) {
    std::ofstream out(name, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return out.good();
}

}  // namespace

int main(int argc, char** argv) {
    const bool pair = argc == 5 && std::strcmp(argv[2], "pair") == 0;
    if (!pair &&
        (argc != 3 || (std::strcmp(argv[2], "cp932") != 0 && std::strcmp(argv[2], "utf-8") != 0))) {
        std::fprintf(stderr,
                     "usage: bidloom-make-listing BYTES cp932|utf-8\n"
                     "       bidloom-make-listing BYTES pair CP932-FILE UTF8-FILE\n");
        return 2;
    }
    const std::size_t bytes = std::strtoull(argv[1], nullptr, 10);
    if (std::strcmp(argv[2], "cp932") == 0) {
        const std::string text = bidloom::bench::make_listing(bytes, true);
        return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
    }
    // Made in code page 932 with room to spare, and cut after the last line that ends within the
    // size in UTF-8: the lines end at the same line ends in both.
    std::string text = bidloom::bench::make_listing(bytes * 3 / 4 + 4096, true);
    std::string utf8 = in_utf8(text);
    std::size_t lines = 0;
    std::size_t utf8_end = 0;
    for (std::size_t at = utf8.find("\r\n"); at != std::string::npos && at + 2 <= bytes;
         at = utf8.find("\r\n", at + 2)) {
        ++lines;
        utf8_end = at + 2;
    }
    utf8.resize(utf8_end);
    std::size_t text_end = 0;
    for (std::size_t n = 0; n < lines; ++n) text_end = text.find("\r\n", text_end) + 2;
    text.resize(text_end);
    if (!pair) return std::fwrite(utf8.data(), 1, utf8.size(), stdout) == utf8.size() ? 0 : 1;
    return write(argv[3], text) && write(argv[4], utf8) ? 0 : 1;
}
