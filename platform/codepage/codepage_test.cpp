#include "platform/codepage/codepage.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bidloom::platform {
namespace {

struct mapping {
    std::string bytes;
    char16_t unit;
};

// Codes whose character maps back to the same code, as on Windows: 5C and 7E are the ASCII
// characters, not yen and overline; 81 60 is the full-width tilde.
TEST(Codepage, CodesThatRoundTrip) {
    const mapping cases[] = {
        {"\x5C", u'\\'},      {"\x7E", u'~'}, {"\x81\x60", 0xFF5E},  // ～
        {"\x81\x5F", 0xFF3C},                                        // ＼
        {"\x81\x5C", 0x2015},                                        // ―
        {"\x81\x61", 0x2225},                                        // ∥
        {"\x81\x7C", 0xFF0D},                                        // －
        {"\x81\x91", 0xFFE0},                                        // ￠
        {"\x81\x92", 0xFFE1},                                        // ￡
        {"\x81\xCA", 0xFFE2},                                        // ￢
        {"\x81\xE0", 0x2252},                                        // ≒
        {"\x87\x54", 0x2160},                                        // Ⅰ, NEC row 13
        {"\x87\x82", 0x2116},                                        // №
        {"\xFA\x40", 0x2170},                                        // ⅰ, IBM extension
        {"\xFA\x5C", 0x7E8A},                                        // 纊
        {"\xFC\x4B", 0x9ED1},                                        // the last IBM extension
        {"\xB1", 0xFF71},                                            // ｱ
        {"\xF0\x40", 0xE000},                                        // the first user-defined code
        {"\x90\xD4", 0x8D64},                                        // 赤
    };
    for (const auto& [bytes, unit] : cases) {
        EXPECT_EQ(cp932_to_utf16(bytes), std::u16string(1, unit)) << std::hex << int(unit);
        EXPECT_EQ(utf16_to_cp932(std::u16string(1, unit)), bytes) << std::hex << int(unit);
    }
}

// Duplicate codes read as the same character, which is written back with the other code, as
// Windows does: NEC row 13 and NEC-selected IBM extensions give way to JIS X 0208 and IBM codes.
TEST(Codepage, DuplicateCodesComeBackAsTheOtherCode) {
    const std::pair<std::string, std::string> cases[] = {
        {"\x87\x90", "\x81\xE0"},  // ≒
        {"\x87\x9A", "\x81\xE6"},  // ∵
        {"\xED\x40", "\xFA\x5C"},  // 纊
        {"\xEE\xEF", "\xFA\x40"},  // ⅰ
        {"\xFA\x54", "\x81\xCA"},  // ￢
        {"\xFA\x4A", "\x87\x54"},  // Ⅰ
    };
    for (const auto& [duplicate, canonical] : cases) {
        EXPECT_EQ(cp932_to_utf16(duplicate), cp932_to_utf16(canonical));
        EXPECT_EQ(utf16_to_cp932(cp932_to_utf16(duplicate)), canonical);
    }
}

// What code page 932 does not hold under its own code point: a look-alike's code, one way, or the
// character's HTML reference; never a "?".
TEST(Codepage, CharactersOutsideTheCodePageBecomeTheirLookAlikesOrReferences) {
    const std::pair<std::u16string, std::string> cases[] = {
        {u"\u301C", "\x81\x60"},       // 〜 WAVE DASH, as ～ (81 60 is the full-width tilde)
        {u"\u2016", "\x81\x61"},       // ‖ as ∥
        {u"\u2212", "\x81\x7C"},       // − as －
        {u"\u00A2", "\x81\x91"},       // ¢ as ￠
        {u"\u00A3", "\x81\x92"},       // £ as ￡
        {u"\u00AC", "\x81\xCA"},       // ¬ as ￢
        {u"\u2014", "\x81\x5C"},       // — as ―
        {u"\u00A6", "\xFA\x55"},       // ¦ as ￤
        {u"\u00A5", "\x81\x8F"},       // ¥ as ￥, not the 5C of a backslash
        {u"\u203E", "\x81\x50"},       // ‾ as ￣
        {u"\u00E9", "&#233;"},         // é
        {u"\U0001F600", "&#128512;"},  // one reference for a character beyond the BMP
        {u"\U00020BB7", "&#134071;"},  // 𠮷
        {std::u16string(1, char16_t{0xD83D}), "&#65533;"},  // a lone surrogate is no character
        {std::u16string(1, char16_t{0xDE00}), "&#65533;"},
    };
    for (const auto& [unicode, bytes] : cases) {
        const std::u16string text = u"a" + unicode + u"b";
        EXPECT_EQ(utf16_to_cp932(text), "a" + bytes + "b") << std::hex << int(unicode[0]);
        std::size_t bad = 99;
        EXPECT_FALSE(utf16_to_cp932_exact(text, &bad)) << std::hex << int(unicode[0]);
        EXPECT_EQ(bad, 1u) << std::hex << int(unicode[0]);
    }
    // Characters that it does hold keep their codes, ① ㈱ and ～ (U+FF5E) among them; a question
    // mark of the text itself stays one.
    EXPECT_EQ(utf16_to_cp932(u"\u2460\u3231\uFF5E?"), "\x87\x40\x87\x8A\x81\x60?");
    EXPECT_EQ(utf16_to_cp932_exact(u"?\u884C"), std::string("?\x8D\x73"));
    EXPECT_EQ(look_alike_code(U'\u884C'), "");
}

TEST(Codepage, ManyCharactersOutsideTheCodePageInALongText) {
    std::u16string text;
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        text += u"\u884C\U0001F600\u301C";
        expected += "\x8D\x73&#128512;\x81\x60";
    }
    EXPECT_EQ(utf16_to_cp932(text), expected);
}

TEST(Codepage, EmptyAndLongTexts) {
    EXPECT_EQ(cp932_to_utf16(""), u"");
    EXPECT_EQ(utf16_to_cp932(u""), "");
    EXPECT_EQ(utf16_to_cp932_exact(u""), std::string());
    std::string bytes;
    for (int i = 0; i < 100000; ++i) bytes += "\x8D\x73x\r\n";  // 行x CR LF
    const std::u16string units = cp932_to_utf16(bytes);
    EXPECT_EQ(units.size(), 400000u);
    EXPECT_EQ(utf16_to_cp932(units), bytes);
}

// Bytes that are no code page 932 character read as Windows reads them: a lead byte at the end is
// one "・" (U+30FB), and so is a lead byte with a second byte that makes no code, that byte
// included; the single bytes 80, A0 and FD to FF have code points of their own. A lead byte before
// a byte that is never second in a code (a CR, a tab, a blank, 7F) is a "・" of its own, and the
// byte after it stays: a stray lead byte does not take the seller's line break or tab with it.
TEST(Codepage, InvalidBytesReadAsOnWindows) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"a\x82", u"a\u30FB"},
        {"\x85\x40z", u"\u30FBz"},
        {"\x81\x20z", u"\u30FB z"},
        {"\x82\x7Fz", u"\u30FB\u007Fz"},
        {"\x82\r\nz", u"\u30FB\r\nz"},
        {"\x82\tz", u"\u30FB\tz"},
        {"\x80\xA0\xFD\xFE\xFF", u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3"},
    };
    for (const auto& [bytes, units] : cases) {
        EXPECT_EQ(cp932_to_utf16(bytes), units) << bytes;
    }
}

// The edit box's text as both window layers hold it, with the line break of each toolkit.
TEST(EditBoxText, LinesMarksAndLineBreaksOfBothToolkits) {
    for (const std::u16string_view line_break :
         {std::u16string_view(u"\r\n"), std::u16string_view(u"\n")}) {
        const std::u16string br(line_break);
        EXPECT_EQ(edit_box_unicode("a\r\nb\rc\nd", line_break), u"a" + br + u"b\u240Dc\u240Ad");
        EXPECT_EQ(edit_box_unicode(std::string("ab\0c", 4), line_break), u"ab");
        // What the program set comes back byte for byte.
        for (const std::string bytes : {"a\r\nb\rc\nd\r\n", "\r\r\n\n\r", "\x83\x5C\r\n"}) {
            EXPECT_EQ(edit_box_bytes(edit_box_unicode(bytes, line_break)), bytes);
        }
    }
    // Whatever a toolkit draws as a line break is CR LF, in the box and for the program.
    EXPECT_EQ(edit_box_bytes(u"a\nb\rc\r\nd\u2028e\u2029f"), "a\r\nb\r\nc\r\nd\r\ne\r\nf");
    EXPECT_EQ(pasted_lines(u"a\nb\rc\r\nd\u2028e\u2029f\U0001F600", u"\r\n"),
              u"a\r\nb\r\nc\r\nd\r\ne\r\nf\U0001F600");
    EXPECT_EQ(edit_box_bytes(u"\U0001F600\u301C"), "&#128512;\x81\x60");
}

}  // namespace
}  // namespace bidloom::platform
