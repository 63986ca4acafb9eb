#include "text/listing_lines.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "text/line_breaks.hpp"
#include "text/listing_file.hpp"
#include "text/testing/cp932.hpp"

namespace bidloom::text {
namespace {

using testing::cp932;
using testing::readable;

std::optional<std::string> appended(std::string_view bytes, std::string_view line_end) {
    byte_buffer out;
    if (!append_file_lines(bytes, line_end, out)) {
        EXPECT_EQ(out.size(), 0u);
        return std::nullopt;
    }
    return std::string(out.view());
}

// The line rules read plainly, one byte at a time: a line ends at CR LF, a lone CR or a lone LF;
// NUL is dropped; a 0x1A in the last place is no text; the end of the text ends its last line.
std::optional<std::string> reference_lines(std::string_view bytes) {
    if (bytes.ends_with('\x1A')) bytes.remove_suffix(1);
    if (bytes.empty()) return std::nullopt;
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const char byte = bytes[at];
        if (byte == '\r' || byte == '\n') {
            if (byte == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') ++at;
            text += "\r\n";
        } else if (byte != '\0') {
            text += byte;
        }
    }
    if (!bytes.ends_with('\r') && !bytes.ends_with('\n')) text += "\r\n";
    return text;
}

// The loader's lines and Execute over them, from the same call.
void expect_the_loaders_rules(std::string_view bytes) {
    const std::optional<std::string> lines = reference_lines(bytes);
    EXPECT_EQ(file_lines(bytes), lines) << readable(bytes);
    EXPECT_EQ(appended(bytes, "\r\n"), lines) << readable(bytes);
    EXPECT_EQ(appended(bytes, "<BR>\r\n"),
              lines ? std::optional<std::string>(convert_line_breaks(*lines)) : std::nullopt)
        << readable(bytes);
}

TEST(ListingLines, EachLineEndsWithTheGivenLineEnd) {
    struct lines_case {
        std::string bytes;
        std::optional<std::string> lines;  // with "<BR>" CR LF
    };
    const lines_case cases[] = {
        {"", std::nullopt},
        {cp932("␚"), std::nullopt},
        {cp932("␚␚"), cp932("␚<BR>⏎␊")},
        {cp932("␀"), cp932("<BR>⏎␊")},
        {cp932("a"), cp932("a<BR>⏎␊")},
        {cp932("a⏎␊"), cp932("a<BR>⏎␊")},
        {cp932("a⏎b␊c⏎␊d"), cp932("a<BR>⏎␊b<BR>⏎␊c<BR>⏎␊d<BR>⏎␊")},
        {cp932("␊⏎"), cp932("<BR>⏎␊<BR>⏎␊")},
        {cp932("⏎⏎␊"), cp932("<BR>⏎␊<BR>⏎␊")},
        // A NUL between CR and LF is dropped, and the two end a line each.
        {cp932("a⏎␀␊"), cp932("a<BR>⏎␊<BR>⏎␊")},
        {cp932("␀a␀b␀"), cp932("ab<BR>⏎␊")},
        // Only a 0x1A in the last place goes.
        {cp932("a␚b␚"), cp932("a␚b<BR>⏎␊")},
        {cp932("a␊␚"), cp932("a<BR>⏎␊")},
        {cp932("＃行\\x82⏎␊"), cp932("＃行\\x82<BR>⏎␊")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(appended(c.bytes, "<BR>\r\n"), c.lines) << readable(c.bytes);
        expect_the_loaders_rules(c.bytes);
    }
}

TEST(ListingLines, AppendsBehindWhatTheBufferHolds) {
    byte_buffer out;
    EXPECT_TRUE(append_file_lines("a\nb", "\r\n", out));
    EXPECT_FALSE(append_file_lines("\x1A", "\r\n", out));
    EXPECT_TRUE(append_file_lines("c\r", "<BR>\r\n", out));
    EXPECT_EQ(out.view(), "a\r\nb\r\nc<BR>\r\n");
}

TEST(ListingLines, LineEndsThatGrowTheTextSixfold) {
    const std::string bytes(10000, '\n');
    std::string expected;
    for (int i = 0; i < 10000; ++i) expected += "<BR>\r\n";
    EXPECT_EQ(appended(bytes, "<BR>\r\n"), expected);
}

// Every text of up to six bytes of line-rule bytes, a lead byte and a letter.
TEST(ListingLines, EveryShortTextAsFileLinesReadsIt) {
    const std::string alphabet = std::string("a\r\n\x1A\x82", 5) + '\0';
    std::string bytes;
    for (std::size_t length = 0; length <= 6; ++length) {
        std::size_t combinations = 1;
        for (std::size_t i = 0; i < length; ++i) combinations *= alphabet.size();
        for (std::size_t n = 0; n < combinations; ++n) {
            bytes.clear();
            for (std::size_t i = 0, rest = n; i < length; ++i, rest /= alphabet.size()) {
                bytes += alphabet[rest % alphabet.size()];
            }
            expect_the_loaders_rules(bytes);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// Long lines, so that the runs between line ends span many 16-byte blocks and end anywhere in one.
TEST(ListingLines, LongTextsAsFileLinesReadsThem) {
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    auto next = [&](std::uint64_t bound) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state % bound;
    };
    const std::string rare = std::string("\r\n\x1A", 3) + '\0';
    for (int round = 0; round < 500; ++round) {
        std::string bytes;
        const std::uint64_t length = next(200);
        for (std::uint64_t i = 0; i < length; ++i) {
            bytes += next(12) == 0 ? rare[next(rare.size())] : static_cast<char>('a' + next(26));
        }
        expect_the_loaders_rules(bytes);
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace
}  // namespace bidloom::text
