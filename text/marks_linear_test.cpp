// Pathological inputs: 65,000 repetitions of each mark must convert in time linear in their size.
// Each input is timed at n, 4 n and 16 n repetitions: a linear conversion takes about 4 and 16
// times as long, a quadratic one 16 and 256 times. The verdict falls at 16 n, where the bound (100)
// leaves room for cache effects and a machine busy with other tests; the step at 4 n (bound 40)
// stops a conversion worse than quadratic before it takes minutes.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "text/line_breaks.hpp"
#include "text/marks.hpp"
#include "text/preview.hpp"
#include "text/preview_document.hpp"
#include "text/testing/cp932.hpp"

namespace bidloom::text {
namespace {

using testing::cp932;
using testing::repeat;
using testing::terminator;

constexpr std::size_t repetitions = 65'000;

template <class F>
double best_seconds(F&& run, int attempts = 5) {
    double best = 1e9;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
        if (best > 0.5) break;  // far too slow already; the caller fails it
    }
    return best;
}

// The verdict of the header: `seconds_for(k)` timed at n, 4 n and 16 n.
void expect_linear(const char* name, std::size_t n,
                   const std::function<double(std::size_t)>& seconds_for) {
    // The first size's bound is absolute: a machine busy for a moment is given a few more tries.
    double base = seconds_for(n);
    for (int again = 0; again < 3 && base >= 0.5; ++again) base = std::min(base, seconds_for(n));
    // A linear conversion of these few hundred kilobytes takes about a millisecond.
    ASSERT_LT(base, 0.5) << name;
    // Below a millisecond the clock says little; the larger runs must then stay small as well.
    const double unit = std::max(base, 1e-3);
    const double four = seconds_for(n * 4);
    ASSERT_LT(four, unit * 40) << name << ": " << base << " s, then " << four << " s";
    const double sixteen = seconds_for(n * 16);
    EXPECT_LT(sixteen, unit * 100) << name << ": " << base << " s, then " << sixteen << " s";
}

struct pathological {
    const char* name;
    std::string part;  // repeated, then given one terminator
};

void PrintTo(const pathological& p, std::ostream* os) {
    *os << p.name;
}

class LinearTime : public ::testing::TestWithParam<pathological> {};

TEST_P(LinearTime, TakesTimeInProportionToTheInput) {
    std::size_t sink = 0;
    auto seconds_for = [&](std::size_t n) {
        const std::string text = repeat(GetParam().part, n) + std::string(terminator);
        return best_seconds([&] {
            const marks_outcome outcome = convert_marks(text);
            sink += std::holds_alternative<converted_marks>(outcome)
                        ? std::get<converted_marks>(outcome).result.size()
                        : 1;
        });
    };
    expect_linear(GetParam().name, repetitions, seconds_for);
    EXPECT_GT(sink, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, LinearTime,
    ::testing::Values(pathological{"bold", cp932("＃")}, pathological{"red", cp932("［赤")},
                      pathological{"red_word", cp932("［赤x")},
                      pathological{"open_bracket", cp932("［")},
                      pathological{"close_bracket", cp932("］")},
                      pathological{"span", cp932("［赤x］")}, pathological{"big", cp932("＋")},
                      pathological{"lead_before_terminator", "\x82<BR>\r\n"},
                      pathological{"lead_byte", "\x81"}, pathological{"bold_text", cp932("＃ab")},
                      pathological{"lines", cp932("＃a＃") + std::string(terminator)}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// The results of the worst inputs, in full: the size alone would not show a lost or doubled part.
TEST(Pathological, ManyBoldMarksInOneLine) {
    const auto outcome = convert_marks(repeat(cp932("＃"), repetitions) + std::string(terminator));
    ASSERT_TRUE(std::holds_alternative<converted_marks>(outcome));
    EXPECT_EQ(std::get<converted_marks>(outcome).result,
              repeat("<B></B>", repetitions / 2 - 1) + cp932("＃＃") + std::string(terminator));
}

TEST(Pathological, ManyColourMarksFailAndManyPlusSignsStay) {
    const auto red = convert_marks(repeat(cp932("［赤"), repetitions));
    ASSERT_TRUE(std::holds_alternative<too_many_colours>(red));
    EXPECT_EQ(std::get<too_many_colours>(red).line_number, 1u);

    const auto big = convert_marks(repeat(cp932("＋"), repetitions));
    ASSERT_TRUE(std::holds_alternative<converted_marks>(big));
    EXPECT_EQ(std::get<converted_marks>(big).result,
              "<BIG>" + repeat(cp932("＋"), repetitions - 1) + "</BIG>" + std::string(terminator));
}

TEST(Pathological, LeadBytesBeforeEveryTerminatorMakeOneLine) {
    const std::string text = cp932("［赤") + repeat("\x82<BR>\r\n", repetitions);
    const auto outcome = convert_marks(text);
    ASSERT_TRUE(std::holds_alternative<converted_marks>(outcome));
    // No terminator at a character start: one is appended, and the whole text is one span.
    EXPECT_EQ(std::get<converted_marks>(outcome).result, "<FONT COLOR=\"#FF0000\">" +
                                                             repeat("\x82<BR>\r\n", repetitions) +
                                                             "</FONT>" + std::string(terminator));
}

TEST(Pathological, LineBreaksOfManyEmptyLines) {
    EXPECT_EQ(convert_line_breaks(repeat("\r\n", repetitions * 16)),
              repeat(terminator, repetitions * 16));
}

// The preview's parser on markup that keeps its state large: elements nested deep or left open,
// end tags that cross them, tags and comments that never end. Each input is made for n repetitions.
struct pathological_html {
    const char* name;
    std::function<std::string(std::size_t)> make;
    std::size_t n;  // about 20 kB of HTML: a millisecond or two under the sanitizers
};

void PrintTo(const pathological_html& p, std::ostream* os) {
    *os << p.name;
}

pathological_html repeated(const char* name, std::string part) {
    const std::size_t n = 20'000 / part.size();
    return {name, [part = std::move(part)](std::size_t times) { return repeat(part, times); }, n};
}

// Many elements listed above one bold element each time an end tag closes it, which a parser that
// reopened them one by one would walk again and again: n / 3 bold, n / 3 large type of distinct
// attributes, then n / 3 times "</B>x".
std::string reopened_many_times(std::size_t n) {
    std::string html = repeat("<B>", n / 3);
    for (std::size_t k = 0; k < n / 3; ++k) html += "<BIG id=" + std::to_string(k) + ">";
    return html + repeat("</B>x", n / 3);
}

// Many formatting elements of distinct attributes open inside deep blocks, each block's end tag
// closing them all and the text after it opening them again: a browser's tree grows with the
// square of the HTML here, and the parser's budget stops the reopening.
std::string reopened_after_blocks(std::size_t n) {
    std::string html = repeat("<DIV>", n / 3);
    for (std::size_t k = 0; k < n / 3; ++k) html += "<FONT id=" + std::to_string(k) + ">";
    return html + repeat("</DIV>x", n / 3);
}

class PreviewLinearTime : public ::testing::TestWithParam<pathological_html> {};

TEST_P(PreviewLinearTime, TakesTimeInProportionToTheInput) {
    const std::size_t n = GetParam().n;
    std::size_t sink = 0;
    auto seconds_for = [&](std::size_t times) {
        const std::string html = GetParam().make(times);
        return best_seconds(
            [&] {
                const preview_document document = preview_document_of(html);
                sink += document.blocks.size() + document.warnings.size() + 1;
            },
            3);
    };
    expect_linear(GetParam().name, n, seconds_for);
    EXPECT_GT(sink, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Preview, PreviewLinearTime,
    ::testing::Values(
        repeated("nested_big", "<B><BIG>a"),
        repeated("nested_colours", "<FONT COLOR=\"#FF0000\"><FONT COLOR=blue>a"),
        repeated("crossing", "<B>a<FONT COLOR=red>b</B>c<BIG>"),
        repeated("alike", "<B><B><B><B>x</B>"), repeated("end_tags", "</B></FONT>x"),
        pathological_html{"reopened", reopened_many_times, 1'500},
        repeated("open_tag", "<B a=\"1\" a='2' a=3 "), repeated("open_comment", "<!-- -"),
        repeated("open_script", "<script></scrip"), repeated("references", "&#x1&am&"),
        repeated("blanks", " \r\n\t<BR>"),
        pathological_html{"reopened_after_blocks", reopened_after_blocks, 1'500},
        repeated("nested_tables", "<TABLE><TR><TD>a"),
        repeated("moved_out_of_tables", "<TABLE>x<BR><TR><TD>y</TD>z</TR>"),
        repeated("open_table", "<TABLE>x<BR>"), repeated("nested_blocks", "<DIV><P>a"),
        repeated("nested_lists", "<UL><LI>a<OL><LI>b"), repeated("paragraph_ends", "</P>a"),
        repeated("cells", "<TD>a<TH>b"), repeated("links", "<A HREF=x>a<B>b"),
        repeated("crossing_blocks", "<B>a<P>b</B>c<I><DIV>d</I>"),
        repeated("styles", "<SPAN STYLE=\"color:red;font-size:120%\">a"),
        repeated("headings", "<H1>a<H2>b<CENTER>c"), repeated("unknown_tags", "<M>a</L>"),
        repeated("end_tags_in_table", "<TABLE><TR><TD></B></I></FONT>")),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// The parser's result for deep nesting, in full: each BIG 1.2 times larger, up to the largest
// type Chromium draws.
TEST(Pathological, DeepNestingGrowsToTheLargestType) {
    const auto lines =
        preview_lines(repeat("<BIG>", repetitions) + "x" + repeat("</BIG>", repetitions) + "y");
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 2u);
    EXPECT_EQ(lines[0][0].style.size, 10000.0);
    EXPECT_EQ(lines[0][1].text, "y");
    EXPECT_EQ(lines[0][1].style, preview_style{});
}

}  // namespace
}  // namespace bidloom::text
