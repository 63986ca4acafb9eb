#include "text/characters.hpp"

#include <gtest/gtest.h>

#include <string>

#include "text/testing/cp932.hpp"

namespace bidloom::text {
namespace {

using testing::cp932;

TEST(Characters, LeadBytesAreFixedRanges) {
    for (int byte = 0; byte < 256; ++byte) {
        const bool expected = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        EXPECT_EQ(is_lead_byte(static_cast<unsigned char>(byte)), expected) << byte;
    }
}

struct count_case {
    std::string text;
    std::size_t count;
};

TEST(Characters, CountTakesALeadByteWithWhateverFollows) {
    const count_case cases[] = {
        {"", 0},
        {"abc", 3},
        {cp932("行１"), 2},
        {cp932("ｱｲｳ"), 3},            // half-width katakana are single bytes
        {"\x82<BR>", 4},              // the lead byte takes "<"
        {"\x82\x0D\x0A", 2},          // ... and a CR as well
        {"a\x82", 2},                 // a lead byte at the end is one character
        {"\x81\x81\x94\xBC", 2},      // ＝半
        {"\x80\xA0\xFD\xFE\xFF", 5},  // never lead
    };
    for (const auto& c : cases) {
        EXPECT_EQ(character_count(c.text), c.count) << testing::readable(c.text);
    }
}

TEST(Characters, CharacterAndRunAtAPosition) {
    const std::string text = cp932("a行ｱ") + "\x82";
    EXPECT_EQ(character_at(text, 1), "a");
    EXPECT_EQ(character_at(text, 2), cp932("行"));
    EXPECT_EQ(character_at(text, 3), cp932("ｱ"));
    EXPECT_EQ(character_at(text, 4), "\x82");  // cut at the end
    EXPECT_EQ(character_at(text, 5), "");
    EXPECT_EQ(character_at(text, 0), "");
    EXPECT_EQ(characters_at(text, 2, 2), cp932("行ｱ"));
    EXPECT_EQ(characters_at(text, 3, 10), cp932("ｱ") + "\x82");
    EXPECT_EQ(characters_at(text, 9, 2), "");
    EXPECT_EQ(characters_at(text, 1, 0), "");
}

struct find_case {
    std::string text;
    std::string pattern;
    std::size_t from;
    std::size_t position;
};

TEST(Characters, SearchTriesOnlyCharacterBoundaries) {
    const std::string hash = cp932("＃");
    const find_case cases[] = {
        {cp932("a＃b＃"), hash, 1, 2},
        {cp932("a＃b＃"), hash, 3, 4},
        {cp932("a＃b＃"), hash, 5, 0},
        {cp932("＝半額"), hash, 1, 0},  // 81 81 94 BC: "＃" across two characters
        {cp932("＝半額＃"), hash, 1, 4},
        {"\x82<BR>\r\n<BR>\r\n", "<BR>\r\n", 1, 7},  // the first "<" belongs to the lead byte
        {"\x82\x82<BR>\r\n", "<BR>\r\n", 1, 2},      // two lead bytes form one character
        {"abc", "", 2, 2},
        {"abc", "", 4, 4},
        {"abc", "", 5, 0},
        {"abc", "c", 0, 3},  // from 0 counts as 1
        {"ab", "abc", 1, 0},
        {cp932("ソ]"), "]", 1, 2},  // ソ is 83 5C: no "]" or "\" inside it is found
        {cp932("ソ"), "\\", 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find_characters(c.text, c.pattern, c.from), c.position)
            << testing::readable(c.text) << " / " << testing::readable(c.pattern) << " from "
            << c.from;
    }
}

TEST(Characters, ByteSearchFromACharacterStart) {
    const std::string text = "\x82<BR>\r\nx<BR>\r\n";
    EXPECT_EQ(find_at_boundary(text, "<BR>\r\n"), 8u);
    EXPECT_EQ(find_at_boundary(text, "<BR>\r\n", 8), 8u);
    EXPECT_EQ(find_at_boundary(text, "<BR>\r\n", 9), std::string::npos);
    EXPECT_EQ(find_at_boundary(text, "x", 2), 7u);
}

TEST(Characters, LeadingBlanksGoTabsStay) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"   ", ""},
        {cp932("　 　＋x　"), cp932("＋x　")},
        {cp932("→ ＋"), cp932("→ ＋")},
        {cp932(" →＋"), cp932("→＋")},
        {"\x81", "\x81"},                  // a lone lead byte is no full-width blank
        {"\x81\x81\x40", "\x81\x81\x40"},  // nor is 81 40 inside another character's bytes
    };
    for (const auto& [before, after] : cases) {
        EXPECT_EQ(without_leading_blanks(before), after) << testing::readable(before);
    }
}

}  // namespace
}  // namespace bidloom::text
