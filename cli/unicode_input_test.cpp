#include "cli/unicode_input.hpp"

#include <gtest/gtest.h>

#include <string>

#include "text/testing/cp932.hpp"

namespace bidloom::cli {
namespace {

using testing::utf16_bytes;

constexpr std::size_t none = std::string_view::npos;

struct utf16_result {
    std::size_t bad;
    std::string utf8;
};

utf16_result as_utf8(std::string_view bytes, bool little_endian) {
    text::byte_buffer out;
    const std::size_t bad = append_utf16_as_utf8(bytes, little_endian, out);
    return {bad, std::string(out.view())};
}

TEST(UnicodeInput, Utf16InBothByteOrdersBecomesUtf8) {
    const std::u16string units = u"a\u00E9\u672C\U0001F600\u301C\r\n";
    const std::string expected = "a\xC3\xA9\xE6\x9C\xAC\xF0\x9F\x98\x80\xE3\x80\x9C\r\n";
    for (const bool little_endian : {true, false}) {
        const utf16_result result =
            as_utf8(utf16_bytes(units, little_endian, false), little_endian);
        EXPECT_EQ(result.bad, none);
        EXPECT_EQ(result.utf8, expected);
    }
    EXPECT_EQ(as_utf8("", true).utf8, "");
}

TEST(UnicodeInput, Utf16FaultsNameTheirUnit) {
    const std::pair<std::u16string, std::size_t> cases[] = {
        {u"ab\xDC00", 2},       // a second half alone
        {u"a\xD800", 1},        // a first half at the end
        {u"\xD800x\xDC00", 0},  // a first half before another unit
        {u"\xD83D\xDE00\xDE00", 2},
    };
    for (const auto& [units, bad] : cases) {
        EXPECT_EQ(as_utf8(utf16_bytes(units, true, false), true).bad, bad);
        EXPECT_EQ(as_utf8(utf16_bytes(units, false, false), false).bad, bad);
    }
    // A last byte that makes no unit: its index is that of the unit it would have begun.
    EXPECT_EQ(as_utf8(utf16_bytes(u"ab", true, false) + "c", true).bad, 2u);
}

TEST(UnicodeInput, PlacesCountLinesAsTheLoaderReadsThem) {
    struct place_case {
        std::u16string text;
        std::size_t index;  // of a unit; for UTF-8, of the same character's first byte
        std::size_t line;
        std::size_t column;
    };
    const place_case cases[] = {
        {u"ab", 1, 1, 2},
        {u"a\r\nbc", 4, 2, 2},
        {u"a\rb", 2, 2, 1},  // a lone CR ends a line
        {u"a\nb\r\r\nc", 6, 4, 1},
        {u"\u672C\U0001F600x", 3, 1, 3},  // a character beyond the plane of UTF-16 units is one
        {std::u16string(u"\0\0x", 3), 2, 1, 3},  // NUL bytes are characters of the file
    };
    for (const auto& c : cases) {
        const text::text_place from_utf16 =
            place_of_utf16_unit(utf16_bytes(c.text, false, false), false, c.index);
        EXPECT_EQ(from_utf16.line, c.line);
        EXPECT_EQ(from_utf16.column, c.column);
        text::byte_buffer utf8;
        append_utf16_as_utf8(utf16_bytes(c.text.substr(0, c.index), true, false), true, utf8);
        const std::string whole_text = [&] {
            text::byte_buffer all;
            append_utf16_as_utf8(utf16_bytes(c.text, true, false), true, all);
            return std::string(all.view());
        }();
        const text::text_place from_utf8 = place_of_utf8_byte(whole_text, utf8.size());
        EXPECT_EQ(from_utf8.line, c.line);
        EXPECT_EQ(from_utf8.column, c.column);
    }
}

}  // namespace
}  // namespace bidloom::cli
