// Prints the expected code page 932 conversion of both platforms (cp932.txt) as the Windows
// conversion gives it: every single byte, then every lead byte with each byte after it, read into
// UTF-16 and written back. Built for Windows only and run under Wine by make-table, so that the
// table comes from the Windows API's own code page 932.

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "platform/codepage/codepage.hpp"

namespace {

using namespace bidloom;

bool is_lead(unsigned byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

void print_hex(const std::string& bytes) {
    for (const char byte : bytes) std::printf("%02X", static_cast<unsigned char>(byte));
}

void print_entry(const std::string& bytes) {
    const std::u16string units = platform::cp932_to_utf16(bytes);
    print_hex(bytes);
    std::printf("\t");
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::printf(i == 0 ? "%04X" : " %04X", static_cast<unsigned>(units[i]));
    }
    std::printf("\t");
    print_hex(platform::utf16_to_cp932(units));
    std::printf("\n");
}

}  // namespace

int main() {
    // LF line ends, whatever the console's text mode would make of them.
    _setmode(_fileno(stdout), _O_BINARY);
    std::printf(
        "# Code page 932 as the Windows conversion reads and writes it: every single byte, then "
        "every\n"
        "# lead byte (81-9F, E0-FC) with each byte after it. Columns: the bytes; the UTF-16 units "
        "that\n"
        "# cp932_to_utf16 gives for them; the bytes that utf16_to_cp932 gives for those units.\n"
        "# Made by platform/codepage/table/make-table from the Windows API under Wine; not to be\n"
        "# edited by hand.\n");
    for (unsigned byte = 0; byte < 256; ++byte)
        print_entry(std::string(1, static_cast<char>(byte)));
    for (unsigned lead = 0; lead < 256; ++lead) {
        if (!is_lead(lead)) continue;
        for (unsigned trail = 0; trail < 256; ++trail) {
            print_entry({static_cast<char>(lead), static_cast<char>(trail)});
        }
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
