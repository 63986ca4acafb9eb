// The line rules of the file named on the command line.

#include <gtest/gtest.h>

#include "app/file_loader.hpp"

namespace bidloom::app {
namespace {

using namespace std::string_literals;

struct loader_case {
    const char* what;
    std::string file;
    std::optional<std::string> loaded;
};

class loader_rules : public ::testing::TestWithParam<loader_case> {};

TEST_P(loader_rules, turn_the_file_into_lines_ending_with_cr_lf) {
    EXPECT_EQ(loaded_text(GetParam().file), GetParam().loaded);
}

INSTANTIATE_TEST_SUITE_P(
    file_bytes, loader_rules,
    ::testing::Values(loader_case{"empty", "", std::nullopt},
                      loader_case{"only the end-of-file mark", "\x1A", std::nullopt},
                      loader_case{"two lines, no final break", "a\r\nb", "a\r\nb\r\n"},
                      loader_case{"final break", "a\r\nb\r\n", "a\r\nb\r\n"},
                      loader_case{"empty last line stays", "a\r\n\r\n", "a\r\n\r\n"},
                      loader_case{"lone CR ends a line", "a\rb", "a\r\nb\r\n"},
                      loader_case{"LF only stays inside one line", "a\nb\n", "a\nb\n\r\n"},
                      loader_case{"LF CR is an LF in the line, then a line end", "a\n\rb",
                                  "a\n\r\nb\r\n"},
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
        std::string name;
        for (char c : std::string(row.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(loader, reads_lines_of_any_length) {
    const std::string long_line(200'000, 'x');
    EXPECT_EQ(loaded_text(long_line + "\r\n" + long_line), long_line + "\r\n" + long_line + "\r\n");
}

TEST(loader, refuses_names_with_wildcards) {
    using name = std::filesystem::path;
    EXPECT_TRUE(is_invalid_file_name(name("list?.txt").native()));
    EXPECT_TRUE(is_invalid_file_name(name("*.txt").native()));
    EXPECT_FALSE(is_invalid_file_name(name("my list.txt").native()));
    EXPECT_FALSE(is_invalid_file_name(name("\"quoted.txt\"").native()));
}

}  // namespace
}  // namespace bidloom::app
