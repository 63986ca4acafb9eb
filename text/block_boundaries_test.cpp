// The conversions read the text in blocks of 16 and 64 bytes; these put every mark, terminator and
// line break at every place relative to a block boundary, behind prefixes whose last character
// start is easy to get wrong (long runs of lead bytes, 0x81 as a second byte).

#include <gtest/gtest.h>

#include "text/characters.hpp"
#include "text/line_breaks.hpp"
#include "text/marks.hpp"
#include "text/testing/cp932.hpp"

namespace bidloom::text {
namespace {

using testing::cp932;
using testing::readable;
using testing::repeat;
using testing::terminator;

// Prefixes of whole characters, `n` of them.
std::string prefix(int kind, std::size_t n) {
    switch (kind) {
        case 0:
            return repeat("a", n);
        case 1:
            return repeat("\x82\x9F", n);  // ぁ: both bytes are lead bytes
        case 2:
            return repeat("a", 1).append(repeat("\x82\x9F", n));  // the same, one byte later
        case 3:
            return repeat("\x81\x81", n);  // ＝: 0x81 as a second byte
        default:
            return repeat(cp932("ソｱ"), n);  // 5C as a second byte, katakana
    }
}

struct converted_part {
    std::string before;
    std::string after;
};

TEST(BlockBoundaries, MarksAtEveryOffset) {
    const converted_part parts[] = {
        {cp932("＃x＃"), "<B>x</B>"},
        {cp932("［赤y］"), "<FONT COLOR=\"#FF0000\">y</FONT>"},
        {cp932("＝半額＃"), cp932("＝半額＃")},  // 81 81 94 BC: no "＃" inside
        {"\x81\x81\x7B\x81\x81\x6D", "\x81\x81\x7B\x81\x81\x6D"},
        {cp932("＃＃z＃"), cp932("<B></B>z＃")},
    };
    for (int kind = 0; kind < 5; ++kind) {
        for (std::size_t n = 0; n < 70; ++n) {
            for (const auto& part : parts) {
                const std::string head = prefix(kind, n);
                const std::string line = head + part.before;
                const auto outcome = convert_marks(line + std::string(terminator));
                ASSERT_TRUE(std::holds_alternative<converted_marks>(outcome));
                EXPECT_EQ(readable(std::get<converted_marks>(outcome).result),
                          readable(head + part.after + std::string(terminator)))
                    << "kind " << kind << ", " << n << " characters before";
                EXPECT_EQ(convert_line(line, false), head + part.after);
            }
        }
    }
}

// Every byte value in front of a bold pair, inside a block: a lead byte takes the first "＃"'s 0x81
// as its second byte, which leaves one "＃" and no bold.
TEST(BlockBoundaries, EveryByteValueBeforeAMark) {
    const std::string bold = cp932("＃x＃");
    for (int value = 0; value < 256; ++value) {
        const char byte = static_cast<char>(value);
        for (std::size_t n : {0u, 30u, 62u, 63u}) {
            const std::string line = repeat("a", n) + std::string(1, byte) + bold;
            const std::string expected = is_lead_byte(static_cast<unsigned char>(value))
                                             ? line
                                             : repeat("a", n) + byte + "<B>x</B>";
            EXPECT_EQ(convert_line(line, false), expected) << "byte " << value << " after " << n;
        }
    }
}

TEST(BlockBoundaries, TerminatorsAtEveryOffset) {
    for (int kind = 0; kind < 5; ++kind) {
        for (std::size_t n = 0; n < 70; ++n) {
            const std::string head = prefix(kind, n);
            // A lead byte before "<BR>" takes the "<", so that line runs on to the next.
            const std::string text = head + cp932("［赤a") + std::string(terminator) + head +
                                     (cp932("x＋b") + "\x82") + std::string(terminator) + head +
                                     "c" + std::string(terminator);
            const std::string expected = head + "<FONT COLOR=\"#FF0000\">a</FONT>" +
                                         std::string(terminator) + head + (cp932("x＋b") + "\x82") +
                                         std::string(terminator) + head + "c" +
                                         std::string(terminator);
            const auto outcome = convert_marks(text);
            ASSERT_TRUE(std::holds_alternative<converted_marks>(outcome));
            EXPECT_EQ(readable(std::get<converted_marks>(outcome).result), readable(expected))
                << "kind " << kind << ", " << n << " characters before";
        }
    }
}

TEST(BlockBoundaries, LineBreaksAtEveryOffset) {
    for (std::size_t n = 0; n < 70; ++n) {
        const std::string head = repeat("x", n);
        const std::pair<std::string, std::string> cases[] = {
            {head + "\r\n", head + "<BR>\r\n"},
            {head + "\r\n\r\n", head + "<BR>\r\n<BR>\r\n"},
            {head + "\r\n" + head + "y", head + "<BR>\r\n" + head + "y<BR>\r\n"},
            {head + "\r", head + "\r<BR>\r\n"},
            {head + "\n" + head + "\r\r\n", head + "\n" + head + "\r<BR>\r\n"},
            {repeat(head + "\r\n", 9), repeat(head + "<BR>\r\n", 9)},
        };
        for (const auto& [before, after] : cases) {
            EXPECT_EQ(readable(convert_line_breaks(before)), readable(after)) << n;
        }
    }
}

}  // namespace
}  // namespace bidloom::text
