#include "text/marks.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "platform/codepage/codepage.hpp"
#include "text/characters.hpp"
#include "text/testing/cp932.hpp"
#include "text/testing/fixtures.hpp"
#include "text/utf8.hpp"

namespace bidloom::text {
namespace {

using testing::as_utf8;
using testing::cp932;
using testing::example;
using testing::readable;
using testing::terminator;

std::string describe(const marks_outcome& outcome) {
    if (const auto* failed = std::get_if<too_many_colours>(&outcome)) {
        return "error: line " + std::to_string(failed->line_number);
    }
    return readable(std::get<converted_marks>(outcome).result);
}

bool armed(std::string_view line) {
    return without_leading_blanks(line).starts_with(cp932("＋"));
}

// What the conversion makes of UTF-8 text, as describe() says it.
std::string utf8_outcome(std::string_view text) {
    byte_buffer result;
    const auto outcome = convert_marks_into(text, result, encoding::utf8);
    if (const auto* failed = std::get_if<too_many_colours>(&outcome)) {
        return "error: line " + std::to_string(failed->line_number);
    }
    if (std::get<marks_change>(outcome).changed) return std::string(result.view());
    std::string source(text);
    if (source.find(terminator) == std::string::npos) source += terminator;
    return source;
}

// One line, alone and as a line of the edit box; its result converts to itself again.
class MarksLine : public ::testing::TestWithParam<example> {};

TEST_P(MarksLine, ConvertsAsExpected) {
    const example& e = GetParam();
    ASSERT_EQ(e.sections.size(), 2u) << e.file << ":" << e.line;
    const std::string& before = e.sections[0];
    const std::string& after = e.sections[1];
    const std::string where = e.file + ":" + std::to_string(e.line);

    const auto line = convert_line(before, armed(before));
    ASSERT_TRUE(line.has_value()) << where;
    EXPECT_EQ(*line, after) << where << "\n  got:      " << readable(*line)
                            << "\n  expected: " << e.readable_sections[1];

    const marks_outcome in_text = convert_marks(before + std::string(terminator));
    EXPECT_EQ(describe(in_text), readable(after + std::string(terminator))) << where;

    const marks_outcome again = convert_marks(after + std::string(terminator));
    EXPECT_EQ(describe(again), readable(after + std::string(terminator)))
        << where << " (converted again)";

    // The same characters in UTF-8 give the same result in UTF-8.
    const auto before_utf8 = as_utf8(before);
    const auto after_utf8 = as_utf8(after);
    if (!before_utf8 || !after_utf8) return;
    EXPECT_EQ(starts_large_type(*before_utf8, encoding::utf8), armed(before)) << where;
    EXPECT_EQ(convert_line(*before_utf8, armed(before), encoding::utf8), *after_utf8) << where;
    EXPECT_EQ(utf8_outcome(*before_utf8 + std::string(terminator)),
              *after_utf8 + std::string(terminator))
        << where << " (UTF-8)";
}

INSTANTIATE_TEST_SUITE_P(
    Examples, MarksLine,
    ::testing::ValuesIn(testing::load_examples(BIDLOOM_FIXTURES "/marks_lines.txt")),
    [](const auto& case_info) { return testing::example_name(case_info.param); });

class MarksText : public ::testing::TestWithParam<example> {};

TEST_P(MarksText, ConvertsAsExpected) {
    const example& e = GetParam();
    ASSERT_TRUE(e.sections.size() == 2 || e.sections.size() == 3) << e.file << ":" << e.line;
    const std::string where = e.file + ":" + std::to_string(e.line);
    const marks_outcome outcome = convert_marks(e.sections[0]);
    const std::string& expected = e.readable_sections[1];
    EXPECT_EQ(describe(outcome),
              expected.starts_with("error: ") ? expected : readable(e.sections[1]))
        << where;
    if (const auto* converted = std::get_if<converted_marks>(&outcome)) {
        const std::string& source = e.sections.size() == 3 ? e.sections[2] : e.sections[0];
        EXPECT_EQ(readable(converted->source), readable(source)) << where << " (source)";
    }
    // The same characters in UTF-8 give the same result in UTF-8.
    const auto text_utf8 = as_utf8(e.sections[0]);
    if (!text_utf8) return;
    if (const auto* failed = std::get_if<too_many_colours>(&outcome)) {
        EXPECT_EQ(utf8_outcome(*text_utf8), "error: line " + std::to_string(failed->line_number))
            << where << " (UTF-8)";
    } else if (const auto result_utf8 = as_utf8(std::get<converted_marks>(outcome).result)) {
        EXPECT_EQ(utf8_outcome(*text_utf8), *result_utf8) << where << " (UTF-8)";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Examples, MarksText,
    ::testing::ValuesIn(testing::load_examples(BIDLOOM_FIXTURES "/marks_texts.txt")),
    [](const auto& case_info) { return testing::example_name(case_info.param); });

// The line does not decide for itself whether it is large: the caller's flag does.
TEST(ConvertLine, LargeTypeFollowsTheFlag) {
    EXPECT_EQ(convert_line(cp932("＋a＋"), false), cp932("＋a＋"));
    EXPECT_EQ(convert_line(cp932("a＋b"), true), cp932("a<BIG>b</BIG>"));
    EXPECT_EQ(convert_line(cp932("ab"), true), cp932("ab</BIG>"));
    EXPECT_EQ(convert_line("", false), "");
}

// A lead byte at the end of a line is one character, so no colour name starts with it. (In the edit
// box such a byte takes the "<" of the terminator; see the examples of whole texts.)
TEST(ConvertLine, ALeadByteAtTheEndIsNoColourName) {
    EXPECT_EQ(convert_line(cp932("［") + "\x90", false), cp932("［") + "\x90");
    EXPECT_EQ(convert_line(cp932("＃a＃") + "\x81", false), "<B>a</B>\x81");
}

TEST(ConvertLine, TheSixthColourSpanFails) {
    EXPECT_FALSE(convert_line(cp932("［赤1］［青2］［桃3］［緑4］［水5］［黄6］"), false));
    EXPECT_FALSE(convert_line(cp932("［赤1［青2［桃3［緑4［水5［黄6"), false));
    // "＃" and "＋" do not count, nor does a "［" without a colour name.
    EXPECT_TRUE(convert_line(cp932("＋［赤1［青2［桃3［緑4［水5［白＃x＃"), true));
}

TEST(ConvertMarks, TheFailureNamesTheFirstFailingLine) {
    std::string text;
    for (int line = 1; line <= 4; ++line) {
        text += line >= 3 ? cp932("［赤［赤［赤［赤［赤［赤") : cp932("［赤ok");
        text += terminator;
    }
    const marks_outcome outcome = convert_marks(text);
    ASSERT_TRUE(std::holds_alternative<too_many_colours>(outcome));
    EXPECT_EQ(std::get<too_many_colours>(outcome).line_number, 3u);
}

}  // namespace
}  // namespace bidloom::text
