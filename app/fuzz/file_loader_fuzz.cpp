// The line rules of a listing file against the rules read the other way round: cut the file at its
// line ends (CR LF, a lone CR, a lone LF), drop the NUL bytes and a closing 0x1A, and end every
// line with CR LF. A file found to be in code page 932 loads as its lines, byte for byte.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/file_loader.hpp"
#include "text/fuzz/fuzz_check.hpp"
#include "text/listing_file.hpp"

namespace {

std::optional<std::string> expected_text(std::string_view file) {
    if (file.ends_with('\x1A')) file.remove_suffix(1);
    if (file.empty()) return std::nullopt;

    std::string text;
    std::string line;
    std::size_t at = 0;
    while (at < file.size()) {
        const char byte = file[at++];
        if (byte == '\r' || byte == '\n') {
            if (byte == '\r' && at < file.size() && file[at] == '\n') ++at;
            text += line + "\r\n";
            line.clear();
        } else if (byte != '\0') {
            line += byte;
        }
    }
    // The end of the file ends the last line; after a line end it starts none.
    if (!file.ends_with('\r') && !file.ends_with('\n')) text += line + "\r\n";
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> loaded = bidloom::text::file_lines(file);
    const std::optional<std::string> expected = expected_text(file);
    FUZZ_CHECK(loaded.has_value() == expected.has_value());
    if (!loaded) return 0;
    FUZZ_CHECK(*loaded == *expected);
    FUZZ_CHECK(loaded->ends_with("\r\n"));
    FUZZ_CHECK(loaded->find('\0') == std::string::npos);
    if (bidloom::text::detect_encoding(file).encoding == bidloom::text::file_encoding::cp932) {
        const auto no_unicode = [](std::u16string_view) -> std::string {
            FUZZ_CHECK(false && "a code page 932 file went through the Unicode rule");
            return {};
        };
        FUZZ_CHECK(bidloom::app::loaded_text(file, no_unicode) == loaded);
    }
    return 0;
}
