#include "cli/blocks.hpp"

#include <gtest/gtest.h>

#include <string>

#include "text/testing/cp932.hpp"
#include "text/utf8.hpp"

namespace bidloom::cli {
namespace {

using testing::readable;

struct colour_case {
    std::string text;  // readable (text/testing/cp932.hpp)
    bool within_cp932;
    bool within_utf8;
};

// The text at every place of the words of 64 bytes that the check reads, with more text after
// it, so that its marks and line ends fall on either side of a word's end, in the first word, in
// the middle and among the last bytes.
template <class Check>
void at_every_place(const std::string& text, const Check& check) {
    for (std::size_t shift = 0; shift <= 140; ++shift) {
        for (const std::size_t tail : {std::size_t{0}, std::size_t{3}, std::size_t{150}}) {
            check(std::string(shift, 'x') + text + std::string(tail, 'y'), shift);
        }
    }
}

TEST(BlockRules, TheColourLimitIsCheckedBetweenPlacesThatSurelyEndALine) {
    const std::string spaced = "［" + std::string(70, 'a');
    std::string five_spaced;
    for (int i = 0; i < 5; ++i) five_spaced += spaced;
    const colour_case cases[] = {
        {"［［［［［⏎␊［［［［［", true, true},
        {"［［［［［［", false, false},
        {"a⏎［［［［［［⏎b", false, false},
        {"［［［⏎␊［［［", true, true},
        {"［［［␊［［［", true, true},
        {"［［［⏎［［［", true, true},
        {"［［［［［⏎［", true, true},
        // A lead byte right before the line end takes the "<" of its terminator in code page
        // 932: the line goes on there. Two of them are one character.
        {"［［［\\x81⏎␊［［［", false, true},
        {"［［［\\x81␊［［［", false, true},
        {"［［［\\x81\\x81⏎␊［［［", true, true},
        // ん is 82 F1: its second byte is one that may lead a character.
        {"［［［ん⏎␊［［［", true, true},
        {"［［［ん\\x81⏎［［［", false, true},
        // A NUL, which the reading drops, asks for a closer look.
        {"［␀", false, false},
        {five_spaced + "⏎" + five_spaced, true, true},
        {five_spaced + spaced, false, false},
    };
    const block_rules cp932_rules(text::encoding::cp932, conversion::execute_and_convert);
    const block_rules utf8_rules(text::encoding::utf8, conversion::execute_and_convert);
    for (const colour_case& c : cases) {
        for (const bool in_utf8 : {false, true}) {
            const std::string text = in_utf8 ? testing::utf8(c.text) : testing::cp932(c.text);
            const block_rules& rules = in_utf8 ? utf8_rules : cp932_rules;
            const bool expected = in_utf8 ? c.within_utf8 : c.within_cp932;
            at_every_place(text, [&](const std::string& bytes, std::size_t shift) {
                EXPECT_EQ(rules.surely_within_colour_limit(bytes), expected)
                    << readable(bytes) << (in_utf8 ? " in UTF-8" : "") << ", at " << shift;
                // The share's bound, read with it, is the bound.
                text::utf8_share bound;
                EXPECT_EQ(rules.surely_within_colour_limit(bytes, &bound), expected);
                const text::utf8_share alone = text::utf8_share_bound(bytes);
                EXPECT_EQ(bound.high_bytes, alone.high_bytes) << readable(bytes);
                EXPECT_EQ(bound.in_sequences, alone.in_sequences) << readable(bytes);
            });
        }
    }
}

TEST(BlockRules, AnHtmlModeLineEndsForTheColourLimitAfterItsBreak) {
    const block_rules rules(text::encoding::cp932, conversion::marks_only);
    const colour_case cases[] = {
        {"［［［<BR>⏎␊［［［", true, true},
        {"［［［⏎␊［［［", false, false},
    };
    for (const colour_case& c : cases) {
        at_every_place(testing::cp932(c.text), [&](const std::string& bytes, std::size_t shift) {
            EXPECT_EQ(rules.surely_within_colour_limit(bytes), c.within_cp932)
                << readable(bytes) << ", at " << shift;
        });
    }
}

}  // namespace
}  // namespace bidloom::cli
