#include "text/line_breaks.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "text/line_break_ways.hpp"
#include "text/testing/cp932.hpp"
#include "text/testing/fixtures.hpp"

namespace bidloom::text {
namespace {

using testing::example;
using testing::readable;

class LineBreaks : public ::testing::TestWithParam<example> {};

TEST_P(LineBreaks, ExecuteGivesTheHtmlText) {
    const example& e = GetParam();
    ASSERT_EQ(e.sections.size(), 2u) << e.file << ":" << e.line;
    const std::string converted = convert_line_breaks(e.sections[0]);
    EXPECT_EQ(converted, e.sections[1])
        << e.file << ":" << e.line << "\n  got:      " << readable(converted)
        << "\n  expected: " << e.readable_sections[1];
}

INSTANTIATE_TEST_SUITE_P(
    Examples, LineBreaks,
    ::testing::ValuesIn(testing::load_examples(BIDLOOM_FIXTURES "/line_breaks.txt")),
    [](const auto& case_info) { return testing::example_name(case_info.param); });

// The examples are short; a long text is converted in blocks and pieces, with CR LF pairs split
// across their edges, several in one block, lone CR and LF bytes beside them and lead bytes
// before them. The result is compared with a conversion done pair by pair.
std::string converted_pair_by_pair(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && i > 0 && text[i - 1] == '\r') {
            result.insert(result.size() - 1, "<BR>");
        }
        result += text[i];
    }
    if (!text.empty() && !text.ends_with("\r\n")) result += "<BR>\r\n";
    return result;
}

TEST(LineBreaksOfLongTexts, AreThoseOfEachPair) {
    for (std::size_t spacing : {1u, 2u, 3u, 5u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 200u}) {
        for (std::size_t length : {70u, 100u, 4095u, 4096u, 4097u, 9000u}) {
            std::string text;
            for (std::size_t i = 0; text.size() < length; ++i) {
                text.append(i % spacing, '\x82');
                text += i % 7 == 3 ? "\r" : i % 7 == 5 ? "\n" : "\r\n";
            }
            text.resize(length);
            const std::string expected = converted_pair_by_pair(text);
            EXPECT_EQ(convert_line_breaks(text), expected) << spacing << " " << length;
            // Each way that this processor can run, not only the one chosen.
            for (std::size_t way = 0; way < detail::line_break_ways(); ++way) {
                EXPECT_EQ(detail::convert_line_breaks_by(way, text), expected)
                    << "way " << way << ": " << spacing << " " << length;
            }
            byte_buffer into;
            convert_line_breaks_into(text, into);
            EXPECT_EQ(into.view(), expected) << spacing << " " << length;
        }
    }
}

// The result starts with room for a text of ordinary lines. Empty lines make it three times the
// text, and a line longer than the pieces the text is converted in makes a piece grow. A text
// written with LF alone (from another system) is a line of LF bytes, each of which is looked at.
TEST(LineBreaksOfLongTexts, OutgrowTheRoomTheyStartWith) {
    const std::string long_line = std::string(100'000, '\x82') + "\r\n";
    std::string empty_lines;
    for (int i = 0; i < 100'000; ++i) empty_lines += "\r\n";
    const std::string both = long_line + empty_lines + "\r" + long_line + "\n" + empty_lines;
    const std::string lone_lfs = std::string(20'000, '\n') + "\r\n" + std::string(9'000, '\n');
    for (const std::string& text : {long_line, empty_lines, both, lone_lfs}) {
        const std::string expected = converted_pair_by_pair(text);
        EXPECT_EQ(convert_line_breaks(text), expected) << text.size();
        for (std::size_t way = 0; way < detail::line_break_ways(); ++way) {
            EXPECT_EQ(detail::convert_line_breaks_by(way, text), expected)
                << "way " << way << ": " << text.size();
        }
    }
}

}  // namespace
}  // namespace bidloom::text
