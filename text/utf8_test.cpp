#include "text/utf8.hpp"

#include <gtest/gtest.h>

namespace bidloom::text {
namespace {

TEST(Utf8, RoundTripsEveryPlane) {
    const std::string text = "a\xC3\xA9\xE8\xA1\x8C\xF0\x9F\x98\x80";  // a é 行 😀
    const auto units = utf8_to_utf16(text);
    ASSERT_TRUE(units);
    EXPECT_EQ(*units, u"a\u00E9\u884C\U0001F600");
    EXPECT_EQ(utf16_to_utf8(*units), text);
    EXPECT_EQ(utf16_to_utf8(u"x\xD800y"), "x\xEF\xBF\xBDy");  // unpaired surrogate
}

TEST(Utf8, IllFormedInputNamesItsOffset) {
    const std::pair<std::string, std::size_t> cases[] = {
        {"ab\x80", 2},            // a lone continuation byte
        {"\xC0\xAF", 0},          // overlong "/"
        {"\xE0\x80\xAF", 0},      // overlong, three bytes
        {"x\xED\xA0\x80", 1},     // a surrogate
        {"\xF4\x90\x80\x80", 0},  // above U+10FFFF
        {"ok\xE8\xA1", 2},        // cut short at the end
        {"\xE8(\x8C", 0},         // a continuation byte missing
        {"\xFF", 0},
    };
    for (const auto& [bytes, offset] : cases) {
        utf8_error error{999};
        EXPECT_FALSE(utf8_to_utf16(bytes, &error));
        EXPECT_EQ(error.byte_offset, offset) << bytes;
    }
}

// The fast search finds the fault where utf8_to_utf16 finds it, wherever it stands among the
// blocks of sixteen bytes that it reads at once, after plain text and after characters.
TEST(Utf8, TheFirstFaultIsFoundWhereDecodingFindsIt) {
    const std::string_view faults[] = {
        "\x80",
        "\xBF",
        "\xC0\xAF",
        "\xC1\xBF",
        "\xC2",
        "\xC2\x41",
        "\xE0\x80\x80",
        "\xE0\x9F\xBF",
        "\xED\xA0\x80",
        "\xED\xBF\xBF",
        "\xE8\xA1",
        "\xE8\x41\x8C",
        "\xEF\xBC",
        "\xF0\x8F\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "\xF0\x9F\x98",
        "\xFF",
    };
    for (std::size_t before = 0; before < 40; ++before) {
        for (const std::string_view fault : faults) {
            std::string bytes;
            for (std::size_t i = 0; i < before; ++i) bytes += i % 7 == 6 ? "a" : "\xE6\x9C\xAC";
            bytes += fault;
            bytes += "\xE3\x81\xAE\xE6\x9C\xAC\xE6\x97\xA5 and more text";
            utf8_error expected{};
            ASSERT_FALSE(utf8_to_utf16(bytes, &expected));
            EXPECT_EQ(first_utf8_fault(bytes), expected.byte_offset) << bytes;
        }
    }
    EXPECT_EQ(first_utf8_fault(""), std::string_view::npos);
    EXPECT_EQ(first_utf8_fault(std::string(100, 'a') + "\xF0\x9F\x98\x80\xE8\xA1\x8C"),
              std::string_view::npos);
}

TEST(Utf8, TheShareOfUtf8CountsTheBytesOfWellFormedSequences) {
    struct share_case {
        std::string bytes;
        std::size_t high_bytes;
        std::size_t in_sequences;
        std::size_t long_sequences;  // of three or four bytes
    };
    const share_case cases[] = {
        {"", 0, 0, 0},
        {"plain ASCII", 0, 0, 0},
        {"\xC3\xA9\xE8\xA1\x8C\xF0\x9F\x98\x80", 9, 9, 2},  // é 行 😀
        {"caf\xE9 au lait", 1, 0, 0},                       // Latin-1 é
        {"\xE8\xA1\x8C\xE8\xA1", 5, 3, 1},                  // cut in the middle of a character
        {"\xC0\xAF\xE0\x80\xAF\xED\xA0\x80\xF4\x90\x80\x80\xF0\x8F\xBF\xBF", 16, 0, 0},
        {"\xE0\xA0\x80\xED\x9F\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", 14, 14, 4},
        {"\xC3\xA9\xA9\x80", 4, 2, 0},          // continuation bytes that no lead byte asks for
        {"\x82\xA0\x82\xA2\x83\x5C", 5, 0, 0},  // code page 932: あい ソ
        // Code page 932: ［赤赤［青青, of which D4 90, D4 81 and C2 90 are sequences of two bytes.
        {"\x81\x6D\x90\xD4\x90\xD4\x81\x6D\x90\xC2\x90\xC2", 10, 6, 0},
    };
    for (const auto& c : cases) {
        // Wherever the bytes stand in a longer text, across the places read sixteen at a time.
        for (std::size_t before = 0; before < 20; ++before) {
            for (const std::size_t after : {std::size_t{0}, std::size_t{3}, std::size_t{21}}) {
                const std::string text =
                    std::string(before, 'a') + c.bytes + std::string(after, 'b');
                const utf8_share share = measure_utf8(text);
                EXPECT_EQ(share.high_bytes, c.high_bytes) << c.bytes << " after " << before;
                EXPECT_EQ(share.in_sequences, c.in_sequences) << c.bytes << " after " << before;
                EXPECT_EQ(share.long_sequences, c.long_sequences) << c.bytes << " after " << before;
            }
        }
    }
    // A long text, sixteen and thirty-two places at a time for many steps, counts as its parts do.
    std::string all;
    utf8_share parts;
    for (int i = 0; i < 300; ++i) {
        for (const auto& c : cases) {
            all += c.bytes;
            all += '\n';
            parts.high_bytes += c.high_bytes;
            parts.in_sequences += c.in_sequences;
            parts.long_sequences += c.long_sequences;
        }
    }
    const utf8_share whole = measure_utf8(all);
    EXPECT_EQ(whole.high_bytes, parts.high_bytes);
    EXPECT_EQ(whole.in_sequences, parts.in_sequences);
    EXPECT_EQ(whole.long_sequences, parts.long_sequences);
    EXPECT_EQ(count_high_bytes(all), parts.high_bytes);
    // Well-formed UTF-8 counted as such, wherever it stands.
    const std::string well_formed = "\xC3\xA9\xE8\xA1\x8C\xF0\x9F\x98\x80 \xE0\xA0\x80x";
    for (std::size_t before = 0; before < 40; ++before) {
        const std::string text = std::string(before, 'a') + well_formed + well_formed;
        const utf8_share fast = share_of_well_formed(text);
        const utf8_share measured = measure_utf8(text);
        EXPECT_EQ(fast.high_bytes, measured.high_bytes) << before;
        EXPECT_EQ(fast.in_sequences, measured.in_sequences) << before;
        EXPECT_EQ(fast.long_sequences, measured.long_sequences) << before;
    }
    EXPECT_TRUE(measure_utf8("\xE8\xA1\x8C\xE8\xA1\x8C\xE9").mostly_utf8());
    EXPECT_FALSE(measure_utf8("\xE8\xA1\x8C\xE9\xE9\xE9").mostly_utf8());
    EXPECT_FALSE(measure_utf8("\x82\xA0\x82\xA2").mostly_utf8());
    // The bound is never below the bytes in sequences, and tells code page 932 from UTF-8.
    for (const auto& c : cases) {
        const utf8_share bound = utf8_share_bound(c.bytes + std::string(40, 'a') + c.bytes);
        EXPECT_EQ(bound.high_bytes, 2 * c.high_bytes) << c.bytes;
        EXPECT_GE(bound.in_sequences, 2 * c.in_sequences) << c.bytes;
    }
    EXPECT_FALSE(utf8_share_bound("\x82\xA0\x82\xA2\x83\x5C\x96\xE2").most_in_sequences());
    EXPECT_TRUE(utf8_share_bound("\xE8\xA1\x8C\xC3\xA9").most_in_sequences());
    // Sequences of two bytes alone, as short code page 932 text holds by chance: no Japanese.
    EXPECT_FALSE(measure_utf8("\x81\x6D\x90\xD4\x90\xD4\x81\x6D\x90\xC2\x90\xC2").mostly_utf8());
}

TEST(Utf8, PlacesCountCharactersNotBytes) {
    // "é行\n😀x": x is on line 2, column 2, in UTF-16 units and in UTF-8 bytes alike.
    const std::u16string units = u"\u00E9\u884C\n\U0001F600x";
    const text_place in_units = place_of_unit(units, 5);
    EXPECT_EQ(in_units.line, 2u);
    EXPECT_EQ(in_units.column, 2u);
    const std::string bytes = utf16_to_utf8(units);
    const text_place in_bytes = place_of_byte(bytes, bytes.size() - 1);
    EXPECT_EQ(in_bytes.line, 2u);
    EXPECT_EQ(in_bytes.column, 2u);
    EXPECT_EQ(place_of_unit(units, 0).column, 1u);
}

}  // namespace
}  // namespace bidloom::text
