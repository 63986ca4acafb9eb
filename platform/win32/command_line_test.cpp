// The file name of bidloom.exe's command line against the system's own split of a command line
// (CommandLineToArgvW).

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/command_line.hpp"

namespace bidloom::platform {
namespace {

// An ASCII text readable in a message, a tab as \t.
std::string shown(std::wstring_view text) {
    std::string readable;
    for (const wchar_t c : text)
        readable += c == L'\t' ? std::string("\\t") : std::string(1, static_cast<char>(c));
    return readable;
}

// Every string of up to seven of the characters that the system's rules treat apart, after the
// program's name: the first argument is the system's second.
TEST(CommandLine, FirstArgumentIsTheOneThatTheSystemSplitsOff) {
    constexpr wchar_t characters[] = {L'a', L' ', L'\t', L'"', L'\\'};
    constexpr std::size_t kinds = std::size(characters);
    int faults = 0;
    std::size_t strings = 1;
    for (std::size_t length = 0; length <= 7; ++length, strings *= kinds) {
        for (std::size_t number = 0; number < strings; ++number) {
            std::wstring line = L"bidloom.exe ";
            for (std::size_t rest = number, i = 0; i < length; ++i, rest /= kinds) {
                line += characters[rest % kinds];
            }
            int count = 0;
            LPWSTR* split = CommandLineToArgvW(line.c_str(), &count);
            ASSERT_NE(split, nullptr);
            const std::wstring expected = count > 1 ? split[1] : L"";
            LocalFree(split);
            const std::wstring taken = first_argument(argument_after_program_name(line));
            if (taken != expected && ++faults <= 10) {
                ADD_FAILURE() << "command line [" << shown(line) << "]: [" << shown(taken)
                              << "], the system's [" << shown(expected) << "]";
            }
        }
    }
    EXPECT_EQ(faults, 0);
}

}  // namespace
}  // namespace bidloom::platform
