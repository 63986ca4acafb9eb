#include "platform/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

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

TYPED_TEST(command_line, first_argument_is_split_off_by_the_systems_rules) {
    const conversion_case cases[] = {
        {u"", u""},
        {u"item.txt", u"item.txt"},
        // Several files dropped on the program, unquoted as the desktop passes names without
        // blanks: the first.
        {u"C:\\Items\\a.txt C:\\Items\\b.txt", u"C:\\Items\\a.txt"},
        {u"a.txt\tb.txt", u"a.txt"},
        {u"item list.txt  ", u"item"},
        // A quoted name loses its quotes; a quoted part may sit inside an argument.
        {u"\"C:\\My Files\\item.txt\"", u"C:\\My Files\\item.txt"},
        {u"\"a b\" \"c d\"", u"a b"},
        {u"\"a b\"c d", u"a bc"},
        {u"x\"a b\"y z", u"xa by"},
        {u"\"C:\\My Files\\item.txt", u"C:\\My Files\\item.txt"},
        {u"\"\"", u""},
        {u"\"", u""},
        {u"item \"list\".txt", u"item"},
        // Backslashes are themselves but before a quote: a pair is one, an odd one makes the quote
        // a character.
        {u"C:\\Items\\\\a.txt", u"C:\\Items\\\\a.txt"},
        {u"\"C:\\My Files\\\\\" b", u"C:\\My Files\\"},
        {u"\"C:\\My Files\\\" b", u"C:\\My Files\" b"},
        {u"a\\\\\\\"b c", u"a\\\"b"},
        // Within a quoted part, two quotes are a quote character and end the part; three are one
        // and keep it open.
        {u"\"a\"\"b c\"", u"a\"b"},
        {u"\"a\"\"\"b c\"", u"a\"b c"},
        {u"\"\u65E5\u672C \u5546\u54C1.txt\" x", u"\u65E5\u672C \u5546\u54C1.txt"},
    };
    for (const conversion_case& c : cases) {
        const auto arguments = widen<TypeParam>(c.input);
        EXPECT_EQ(first_argument(std::basic_string_view<TypeParam>(arguments)),
                  widen<TypeParam>(c.expected))
            << "arguments #" << (&c - cases);
    }
}

struct file_name_case {
    std::u16string_view argument;
    std::u16string_view existing;  // the one name that the system finds, if any
    std::u16string_view expected;
};

TYPED_TEST(command_line, file_name_is_the_whole_argument_where_it_names_a_file) {
    const file_name_case cases[] = {
        {u"", u"", u""},
        {u"item.txt", u"", u"item.txt"},
        // An unquoted name with blanks, trailing ones too, as it came.
        {u"item list.txt  ", u"item list.txt  ", u"item list.txt  "},
        {u"C:\\My Files\\item.txt", u"C:\\My Files\\item.txt", u"C:\\My Files\\item.txt"},
        {u"a.txt b.txt", u"a.txt b.txt", u"a.txt b.txt"},
        // Several files dropped on the program, which the whole names none of: the first.
        {u"a.txt b.txt", u"", u"a.txt"},
        {u"a.txt b.txt", u"a.txt", u"a.txt"},
        {u"C:\\My Files\\item.txt", u"", u"C:\\My"},
        // A quoted name, alone or the first of several.
        {u"\"C:\\My Files\\item.txt\"", u"C:\\My Files\\item.txt", u"C:\\My Files\\item.txt"},
        {u"\"a b\" \"c d\"", u"", u"a b"},
        {u"\"C:\\My Files\\item.txt", u"", u"C:\\My Files\\item.txt"},
        {u"\"\"", u"", u""},
        {u"\"", u"", u""},
        // Only the name as it stands is asked for; a quote in it keeps it whole where it is one.
        {u"item \"list\".txt", u"item \"list\".txt", u"item \"list\".txt"},
        {u"item \"list\".txt", u"", u"item"},
        {u"\"\u65E5\u672C \u5546\u54C1.txt\"", u"", u"\u65E5\u672C \u5546\u54C1.txt"},
    };
    for (const file_name_case& c : cases) {
        const auto argument = widen<TypeParam>(c.argument);
        const auto existing = widen<TypeParam>(c.existing);
        std::vector<std::basic_string<TypeParam>> asked;
        const auto names_a_file = [&](const std::basic_string<TypeParam>& name) {
            asked.push_back(name);
            return !existing.empty() && name == existing;
        };
        EXPECT_EQ(
            file_name_from_argument(std::basic_string_view<TypeParam>(argument), names_a_file),
            widen<TypeParam>(c.expected))
            << "argument #" << (&c - cases);
        // The system is asked about the whole argument alone, and only when there is one.
        if (argument.empty()) {
            EXPECT_TRUE(asked.empty());
        } else {
            EXPECT_EQ(asked, std::vector{argument}) << "argument #" << (&c - cases);
        }
    }
}

TEST(command_line_of_the_desktop, gives_the_path_of_a_file_opened_with_the_program) {
    const std::wstring line =
        L"\"C:\\Program Files\\Bidloom\\bidloom.exe\" \"C:\\Users\\seller\\My Items\\watch.txt\"";
    EXPECT_EQ(file_name_from_argument(argument_after_program_name(line),
                                      [](const std::wstring&) { return false; }),
              L"C:\\Users\\seller\\My Items\\watch.txt");
}

TEST(command_line_of_bytes, treats_bytes_above_0x7f_as_characters) {
    // Code page 932 lead bytes are negative as plain char; they must not be taken for controls.
    const std::string line = "bidloom.exe \x93\xFA\x96\x7B.txt";
    EXPECT_EQ(argument_after_program_name(line), "\x93\xFA\x96\x7B.txt");
    EXPECT_EQ(first_argument(std::string_view("\"\x93\xFA \x96\x7B\" x")), "\x93\xFA \x96\x7B");
}

}  // namespace
}  // namespace bidloom::platform
