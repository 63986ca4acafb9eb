// The file named on the command line: its encoding and its line rules.

#include <gtest/gtest.h>

#include "app/file_loader.hpp"
#include "platform/codepage/codepage.hpp"
#include "text/testing/cp932.hpp"

namespace bidloom::app {
namespace {

using namespace std::string_literals;

// An expected value of nullopt means that the file holds no text at all, which differs from a
// single empty line, "\r\n".
struct loader_case {
    const char* what;
    std::string file;
    std::optional<std::string> loaded;
};

class loader_rules : public ::testing::TestWithParam<loader_case> {};

// The rule of the platform, as the program uses it.
std::optional<std::string> loaded(std::string_view file) {
    // loaded_text gets the conversion to code page 932 as a parameter; it matters for Unicode
    // files, while bytes already in that code page pass unchanged.
    return loaded_text(file,
                       [](std::u16string_view text) { return platform::utf16_to_cp932(text); });
}

TEST_P(loader_rules, turn_the_file_into_lines_ending_with_cr_lf) {
    EXPECT_EQ(loaded(GetParam().file), GetParam().loaded);
}

// Only one 0x1A is dropped, and only as the very last byte; if nothing is left, there is no text.
// NUL bytes go too, but still count as content: in "a\0b\r\n\0" the NUL after the break leaves an
// empty second line, giving "ab\r\n\r\n". The s suffix keeps the embedded NULs, at which a plain
// literal would end. CR LF is one line end, so "a\r\r\nb" has two: the lone CR, then the pair.
INSTANTIATE_TEST_SUITE_P(
    file_bytes, loader_rules,
    ::testing::Values(loader_case{"empty", "", std::nullopt},
                      loader_case{"only the end-of-file mark", "\x1A", std::nullopt},
                      loader_case{"two lines, no final break", "a\r\nb", "a\r\nb\r\n"},
                      loader_case{"final break", "a\r\nb\r\n", "a\r\nb\r\n"},
                      loader_case{"empty last line stays", "a\r\n\r\n", "a\r\n\r\n"},
                      loader_case{"lone CR ends a line", "a\rb", "a\r\nb\r\n"},
                      loader_case{"lone LF ends a line", "a\nb\n", "a\r\nb\r\n"},
                      loader_case{"LF lines with an empty one", "a\n\nb", "a\r\n\r\nb\r\n"},
                      loader_case{"LF CR is two line ends", "a\n\rb", "a\r\n\r\nb\r\n"},
                      loader_case{"CR CR LF is two line ends", "a\r\r\nb", "a\r\n\r\nb\r\n"},
                      loader_case{"NUL bytes dropped", "a\0b\r\n\0"s, "ab\r\n\r\n"},
                      loader_case{"only NUL gives one empty line", "\0"s, "\r\n"},
                      loader_case{"last byte 0x1A dropped", "abc\x1A", "abc\r\n"},
                      loader_case{"0x1A after the last break", "abc\r\n\x1A", "abc\r\n"},
                      loader_case{"0x1A inside stays",
                                  "a\x1A"
                                  "b",
                                  "a\x1A"
                                  "b\r\n"},
                      loader_case{"two 0x1A: the first stays", "\x1A\x1A", "\x1A\r\n"},
                      loader_case{"only a break", "\r\n", "\r\n"},
                      loader_case{"double-byte text untouched", "\x8D\x73\x82\x50\r\n\x83\x5C",
                                  "\x8D\x73\x82\x50\r\n\x83\x5C\r\n"}),
    [](const auto& row) {
        // GoogleTest accepts only letters, digits and underscores here and needs distinct names,
        // so two descriptions must not differ in punctuation alone: "two lines, no final break"
        // becomes "two_lines__no_final_break".
        std::string name;
        // The cast is needed because isalnum is undefined for negative char values.
        for (char c : std::string(row.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(loader, reads_lines_of_any_length) {
    // Long enough to show that no fixed line buffer cuts or splits a line.
    const std::string long_line(200'000, 'x');
    EXPECT_EQ(loaded(long_line + "\r\n" + long_line), long_line + "\r\n" + long_line + "\r\n");
}

// The file's encoding, found from its bytes; a Unicode file reaches the box by the program's rule.
TEST(loader, reads_utf8_and_utf16_files_as_the_seller_wrote_them) {
    using testing::cp932;
    const std::string listing = cp932("＋新品⏎␊1～3日で発送⏎␊");  // as the box holds it
    const std::pair<const char*, std::string> files[] = {
        {"UTF-8 with LF", "\uFF0B\u65B0\u54C1\n1\u301C3\u65E5\u3067\u767A\u9001\n"},
        {"UTF-8 with a byte-order mark and CR LF",
         "\xEF\xBB\xBF\uFF0B\u65B0\u54C1\r\n1\uFF5E3\u65E5\u3067\u767A\u9001\r\n"},
        {"UTF-16 LE with a byte-order mark",
         testing::utf16_bytes(u"\uFF0B\u65B0\u54C1\n1\u301C3\u65E5\u3067\u767A\u9001\r\n", true)},
        {"UTF-16 BE with a byte-order mark",
         testing::utf16_bytes(u"\uFF0B\u65B0\u54C1\n1\u301C3\u65E5\u3067\u767A\u9001\n", false)},
        {"Shift-JIS with LF", cp932("＋新品␊1～3日で発送␊")},
    };
    for (const auto& [what, file] : files) EXPECT_EQ(loaded(file), listing) << what;

    // What code page 932 cannot hold arrives as its HTML reference; a mark alone is no text.
    EXPECT_EQ(loaded("\xEF\xBB\xBF\U0001F600 \u00E9"), "&#128512; &#233;\r\n");
    EXPECT_EQ(loaded("\xEF\xBB\xBF"), std::nullopt);
    EXPECT_EQ(loaded("\xFF\xFE"), std::nullopt);
    // Ill-formed UTF-8 behind a mark shows where it was; without a mark such bytes are code page
    // 932.
    EXPECT_EQ(loaded("\xEF\xBB\xBF"
                     "a\xFF"
                     "b"),
              "a&#65533;b\r\n");
    // 0x83 cannot begin a UTF-8 character, so the bytes are taken as code page 932 and kept. The
    // second byte 0x5C equals an ASCII backslash but stays part of its character.
    EXPECT_EQ(loaded("\x83\x5C\x8D\x73"), "\x83\x5C\x8D\x73\r\n");
    // ASCII is the same in either.
    EXPECT_EQ(loaded("plain\n"), "plain\r\n");
}

TEST(loader, refuses_wildcards_only_where_the_system_does) {
    using name = std::filesystem::path;
    // The native separator tells the systems apart at run time, so the same expectations hold on
    // both: wildcards are refused on Windows and are ordinary characters elsewhere.
    const bool windows = name::preferred_separator == name::value_type('\\');
    EXPECT_EQ(is_invalid_file_name(name("list?.txt").native()), windows);
    EXPECT_EQ(is_invalid_file_name(name("*.txt").native()), windows);
    EXPECT_EQ(is_invalid_file_name(name("\\\\?\\C:\\a?.txt").native()), windows);
    EXPECT_FALSE(is_invalid_file_name(name("\\\\?\\C:\\listing.txt").native()));
    EXPECT_FALSE(is_invalid_file_name(name("\\\\?\\UNC\\server\\share\\listing.txt").native()));
    EXPECT_FALSE(is_invalid_file_name(name("my list.txt").native()));
    EXPECT_FALSE(is_invalid_file_name(name("\"quoted.txt\"").native()));
}

}  // namespace
}  // namespace bidloom::app
