#include "platform/codepage/codepage.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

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

// One line of table/cp932.txt: bytes, what the Windows conversion reads them as, and what it writes
// back for that.
struct table_entry {
    int line;
    std::string bytes;
    std::u16string units;
    std::string written_back;
};

std::string bytes_of_hex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoul(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

std::vector<table_entry> windows_table() {
    std::ifstream in(BIDLOOM_CP932_TABLE, std::ios::binary);
    std::vector<table_entry> entries;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string bytes, units, back;
        std::getline(fields, bytes, '\t');
        std::getline(fields, units, '\t');
        std::getline(fields, back, '\t');
        table_entry entry{number, bytes_of_hex(bytes), {}, bytes_of_hex(back)};
        std::istringstream unit_list(units);
        for (std::string unit; unit_list >> unit;) {
            entry.units += static_cast<char16_t>(std::stoul(unit, nullptr, 16));
        }
        entries.push_back(entry);
    }
    return entries;
}

std::string hex(std::string_view bytes) {
    std::ostringstream out;
    out << std::hex << std::uppercase;
    for (const char byte : bytes) out << (static_cast<unsigned char>(byte) >> 4) << (byte & 0xF);
    return out.str();
}

std::string hex(std::u16string_view units) {
    std::ostringstream out;
    out << std::hex << std::uppercase;
    for (const char16_t unit : units) out << (out.tellp() > 0 ? " U+" : "U+") << unsigned{unit};
    return out.str();
}

// Every single byte and every lead byte with every byte after it reads as the same characters on
// both platforms and is written back as the same bytes: itself where Windows keeps it (80, A0 and
// FD to FF among them), the other code of a duplicate (87 90 as 81 E0, ED 40 as FA 5C), "・" for
// what is no code, as the Windows conversion does (table/cp932.txt, made from it).
TEST(Codepage, EveryByteAndPairAsTheWindowsConversionGivesIt) {
    const std::vector<table_entry> table = windows_table();
    ASSERT_EQ(table.size(), 256u + 60u * 256u) << BIDLOOM_CP932_TABLE;
    int faults = 0;
    for (const table_entry& entry : table) {
        const std::u16string units = cp932_to_utf16(entry.bytes);
        const std::string back = utf16_to_cp932(units);
        if (units == entry.units && back == entry.written_back) continue;
        if (++faults <= 20) {
            ADD_FAILURE() << "cp932.txt line " << entry.line << ": " << hex(entry.bytes)
                          << " reads as " << hex(units) << " (Windows: " << hex(entry.units)
                          << ") and is written back as " << hex(back)
                          << " (Windows: " << hex(entry.written_back) << ")";
        }
    }
    EXPECT_EQ(faults, 0) << "bytes that this conversion and the Windows one convert differently";
}

// The other way, for every unit of the BMP: it is held as a code just where a code of the table
// reads as it, and then as the code that Windows writes for it; any other (U+00A5 and U+203E,
// which iconv writes one way as 5C and 7E) is not held.
TEST(Codepage, EveryUnitIsHeldJustWhereTheWindowsConversionHoldsIt) {
    std::vector<std::optional<std::string>> windows_code(0x10000);
    for (const table_entry& entry : windows_table()) {
        if (entry.units.size() == 1) windows_code[entry.units[0]] = entry.written_back;
    }
    int faults = 0;
    for (std::size_t unit = 0; unit < windows_code.size(); ++unit) {
        const std::u16string text(1, static_cast<char16_t>(unit));
        const std::optional<std::string> code = utf16_to_cp932_exact(text);
        if (code == windows_code[unit]) continue;
        if (++faults <= 20) {
            ADD_FAILURE() << hex(text) << " is held as " << (code ? hex(*code) : "nothing")
                          << " (Windows: "
                          << (windows_code[unit] ? hex(*windows_code[unit]) : "nothing") << ")";
        }
    }
    EXPECT_EQ(faults, 0) << "units that this conversion and the Windows one hold differently";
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
