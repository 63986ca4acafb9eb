// The code page conversion of the window layer's boundary. Bytes that went to Unicode and back once
// are settled: another round trip keeps them byte for byte. Unicode text turned into code page 932
// keeps every character, as its code, its look-alike's code or its HTML reference, never as "?",
// and the exact conversion fails just where a character cannot be held as its own code.
// Input: one byte choosing the direction, then code page 932 bytes or UTF-16LE units.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/codepage/codepage.hpp"
#include "text/characters.hpp"
#include "text/fuzz/fuzz_check.hpp"

namespace {

using namespace bidloom;

std::string round_trip(std::string_view bytes) {
    return platform::utf16_to_cp932(platform::cp932_to_utf16(bytes));
}

std::size_t code_points(std::u16string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i, ++count) {
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
            text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
        }
    }
    return count;
}

void check_unicode(std::u16string_view unicode) {
    const std::string bytes = platform::utf16_to_cp932(unicode);
    // Never a "?" for a character that was there.
    FUZZ_CHECK(std::count(bytes.begin(), bytes.end(), '?') ==
               std::count(unicode.begin(), unicode.end(), u'?'));
    FUZZ_CHECK(text::character_count(bytes) >= code_points(unicode));
    FUZZ_CHECK(round_trip(bytes) == bytes);

    std::size_t bad = std::u16string_view::npos;
    const std::optional<std::string> exact = platform::utf16_to_cp932_exact(unicode, &bad);
    if (exact) {
        FUZZ_CHECK(*exact == bytes);
        FUZZ_CHECK(platform::cp932_to_utf16(*exact) == unicode);
    } else {
        FUZZ_CHECK(bad < unicode.size());
        FUZZ_CHECK(unicode[bad] != u'?');
        // The first character that is not held becomes its look-alike's code or its reference.
        const std::string first = platform::utf16_to_cp932(unicode.substr(bad, 2));
        FUZZ_CHECK(first.starts_with("&#") || !platform::look_alike_code(unicode[bad]).empty());
        FUZZ_CHECK(platform::utf16_to_cp932_exact(unicode.substr(0, bad)).has_value());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        std::u16string unicode;
        for (std::size_t i = 0; i + 1 < rest.size(); i += 2) {
            unicode.push_back(static_cast<char16_t>(static_cast<unsigned char>(rest[i]) |
                                                    static_cast<unsigned char>(rest[i + 1]) << 8));
        }
        check_unicode(unicode);
    } else {
        const std::string settled = round_trip(rest);
        FUZZ_CHECK(round_trip(settled) == settled);
        check_unicode(platform::cp932_to_utf16(rest));
    }
    return 0;
}
