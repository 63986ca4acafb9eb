// Writes the manual page bidloom-convert(1) for the packages: write_manual VERSION DATE OUTPUT.

#include <cstdio>
#include <fstream>
#include <string>

#include "cli/usage.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bidloom-convert-manual VERSION YYYY-MM-DD OUTPUT\n");
        return 2;
    }
    const std::string page = bidloom::cli::manual_page(argv[1], argv[2]);
    std::ofstream out(argv[3], std::ios::binary);
    out.write(page.data(), static_cast<std::streamsize>(page.size()));
    return out.good() ? 0 : 1;
}
