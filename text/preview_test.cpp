/*
 * Runs each example of a fixture file through preview_lines and compares the result with the
 * drawing the example expects. The lines are first written out in a compact text notation, so that
 * a failure can show both sides as readable text. The runs themselves are then checked for rules
 * that the notation cannot show.
 */
#include "text/preview.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "text/testing/cp932.hpp"
#include "text/testing/fixtures.hpp"

namespace bidloom::text {
namespace {

using testing::example;
using testing::readable;
using testing::without_spaces;

// The notation of text/fixtures/preview.txt, written from the lines.
std::string notation(const std::vector<preview_line>& lines) {
    std::string out;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        // The bar stands between lines, not after each, so an empty line in the middle shows as
        // two bars in a row.
        if (n > 0) out += '|';
        for (const preview_run& run : lines[n]) {
            std::string style;
            if (run.style.bold) style += "b,";
            // Sizes are taken as steps of 1.2 from 16, and rounding absorbs the floating-point
            // error: 23.04 is 16 * 1.2 * 1.2, which gives big2. A step of 0 or below writes
            // nothing.
            const long big = std::lround(std::log(run.style.size / 16) / std::log(1.2));
            if (big == 1) style += "big,";
            if (big > 1) style += "big" + std::to_string(big) + ",";
            if (run.style.colour) {
                // Room for the sign, six digits and the closing null, with one byte to spare.
                char colour[9];
                std::snprintf(colour, sizeof colour, "#%06X", *run.style.colour);
                style += std::string(colour) + ",";
            }
            if (!run.style.face.empty()) style += "face=" + readable(run.style.face) + ",";
            std::string text;
            if (run.character != 0) {
                char code[16];
                std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(run.character));
                text = code;
            } else {
                // Signs that the notation uses itself are escaped, so a brace, bar or underscore
                // in the text cannot pass for markup: "a b_c" becomes "a_b\x5Fc".
                for (const char c : readable(run.text)) {
                    switch (c) {
                        case ' ':
                            text += '_';
                            break;
                        case '_':
                            text += "\\x5F";
                            break;
                        case '{':
                            text += "\\x7B";
                            break;
                        case '}':
                            text += "\\x7D";
                            break;
                        case '|':
                            text += "\\x7C";
                            break;
                        case '<':
                            text += "\\x3C";
                            break;
                        default:
                            text += c;
                    }
                }
            }
            if (style.empty()) {
                out += text;
            } else {
                // Every style part ends with a comma, so the last one is dropped here: bold text
                // two steps up reads {b,big2:text}.
                style.pop_back();
                out += "{" + style + ":" + text + "}";
            }
        }
    }
    return out;
}

class Preview : public ::testing::TestWithParam<example> {};

TEST_P(Preview, DrawsTheLinesAsABrowser) {
    const example& e = GetParam();
    // The assertion ends the test here, since both sections are indexed below: the HTML first,
    // then the expected notation.
    ASSERT_EQ(e.sections.size(), 2u) << e.file << ":" << e.line;
    const std::vector<preview_line> lines = preview_lines(e.sections[0]);
    const std::string got = notation(lines);
    const std::string expected = without_spaces(e.readable_sections[1]);
    // Compared as bytes: the notation's \xNN may stand for a byte written plainly in the other.
    EXPECT_EQ(testing::cp932(got), testing::cp932(expected))
        << e.file << ":" << e.line << "\n  HTML:     " << e.readable_sections[0]
        << "\n  got:      " << got << "\n  expected: " << expected;

    // Runs are never empty, and neighbours of one style are one run.
    for (const preview_line& line : lines) {
        for (std::size_t k = 0; k < line.size(); ++k) {
            EXPECT_TRUE(line[k].character != 0 ? line[k].text.empty() : !line[k].text.empty())
                << e.file << ":" << e.line;
            // Two plain runs "a" and "b" would print as "ab", just like one run, so only this
            // check notices a missed join. Runs that hold a character are exempt and may stand
            // next to one of the same style.
            if (k > 0 && line[k].character == 0 && line[k - 1].character == 0) {
                EXPECT_NE(line[k].style, line[k - 1].style) << e.file << ":" << e.line;
            }
        }
    }
}

// Each example becomes a test of its own. GoogleTest needs these names to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Examples, Preview, ::testing::ValuesIn(testing::load_examples(BIDLOOM_FIXTURES "/preview.txt")),
    [](const auto& case_info) { return testing::example_name(case_info.param); });

}  // namespace
}  // namespace bidloom::text
