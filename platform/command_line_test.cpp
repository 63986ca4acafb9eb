#include "platform/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace bidloom::platform {
namespace {

// The cases are written once in UTF-16 and copied code unit by code unit into each string type.
template <typename CharT>
std::basic_string<CharT> widen(std::u16string_view text) {
    return std::basic_string<CharT>(text.begin(), text.end());
}

struct conversion_case {
    std::u16string_view input;
    std::u16string_view expected;
};

template <typename CharT>
class command_line : public testing::Test {};

using code_unit_types = testing::Types<wchar_t, char16_t>;
TYPED_TEST_SUITE(command_line, code_unit_types);

TYPED_TEST(command_line, argument_follows_the_program_name_and_the_blanks_after_it) {
    const conversion_case cases[] = {
        {u"", u""},
        {u"bidloom.exe", u""},
        {u"bidloom.exe   ", u""},
        {u"bidloom.exe item.txt", u"item.txt"},
        // Blanks, tabs and control characters after the name go; inner and trailing blanks stay.
        {u"bidloom.exe \t \r\n\x01\x1F item  list.txt  ", u"item  list.txt  "},
        {u"C:\\Bidloom\\bidloom.exe\titem.txt", u"item.txt"},
        {u"\"C:\\Program Files\\Bidloom\\bidloom.exe\" item.txt", u"item.txt"},
        {u"\"C:\\Program Files\\Bidloom\\bidloom.exe\"item.txt", u"item.txt"},
        {u"\"C:\\Program Files\\bidloom.exe item.txt", u""},
        {u"\"\" item.txt", u"item.txt"},
        // A quote inside an unquoted name is part of the name.
        {u"bid\"loom.exe item.txt", u"item.txt"},
        // Quotes of the argument are kept.
        {u"bidloom.exe \"C:\\My Files\\item.txt\"", u"\"C:\\My Files\\item.txt\""},
        {u"bidloom.exe \"a b\" \"c d\"", u"\"a b\" \"c d\""},
        // Characters beyond ASCII are neither blanks nor controls: U+3000 (full-width blank) stays.
        {u"bidloom.exe \u3000\u65E5\u672C.txt", u"\u3000\u65E5\u672C.txt"},
    };
    for (const conversion_case& c : cases) {
        const auto line = widen<TypeParam>(c.input);
        EXPECT_EQ(std::basic_string<TypeParam>(argument_after_program_name(line)),
                  widen<TypeParam>(c.expected))
            << "command line #" << (&c - cases);
    }
}

TYPED_TEST(command_line, file_name_is_the_first_quoted_part_or_the_whole_argument) {
    const conversion_case cases[] = {
        {u"", u""},
        {u"item.txt", u"item.txt"},
        {u"item list.txt  ", u"item list.txt  "},
        {u"\"C:\\My Files\\item.txt\"", u"C:\\My Files\\item.txt"},
        // Several files dropped on the program: the first one.
        {u"\"a b\" \"c d\"", u"a b"},
        {u"\"a b\"c d", u"a b"},
        {u"\"C:\\My Files\\item.txt", u"C:\\My Files\\item.txt"},
        {u"\"\"", u""},
        {u"\"", u""},
        // Only a quote in the first place counts.
        {u"item \"list\".txt", u"item \"list\".txt"},
        {u"\"\u65E5\u672C \u5546\u54C1.txt\"", u"\u65E5\u672C \u5546\u54C1.txt"},
    };
    for (const conversion_case& c : cases) {
        const auto argument = widen<TypeParam>(c.input);
        EXPECT_EQ(std::basic_string<TypeParam>(file_name_from_argument(argument)),
                  widen<TypeParam>(c.expected))
            << "argument #" << (&c - cases);
    }
}

TEST(command_line_of_the_desktop, gives_the_path_of_a_file_opened_with_the_program) {
    const std::wstring line =
        L"\"C:\\Program Files\\Bidloom\\bidloom.exe\" \"C:\\Users\\seller\\My Items\\watch.txt\"";
    EXPECT_EQ(file_name_from_argument(argument_after_program_name(line)),
              L"C:\\Users\\seller\\My Items\\watch.txt");
}

TEST(command_line_of_bytes, treats_bytes_above_0x7f_as_characters) {
    // Code page 932 lead bytes are negative as plain char; they must not be taken for controls.
    const std::string line = "bidloom.exe \x93\xFA\x96\x7B.txt";
    EXPECT_EQ(argument_after_program_name(line), "\x93\xFA\x96\x7B.txt");
    EXPECT_EQ(file_name_from_argument(std::string_view("\"\x93\xFA \x96\x7B\" x")),
              "\x93\xFA \x96\x7B");
}

}  // namespace
}  // namespace bidloom::platform
