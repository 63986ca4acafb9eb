#pragma once
// The file name that Bidloom takes from its process command line on Windows. Written for any code
// unit type, so that the 16-bit command line of Windows and the wider strings of other systems
// share one rule.

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace bidloom::platform {
namespace command_line_detail {

template <typename CharT>
constexpr bool is_blank_or_control(CharT c) {
    return static_cast<std::make_unsigned_t<CharT>>(c) <= 0x20;
}

template <typename CharT>
constexpr std::basic_string_view<CharT> argument_after_program_name(
    std::basic_string_view<CharT> command_line) {
    std::size_t at = 0;
    const std::size_t end = command_line.size();
    // The program name as the C runtime cuts argv[0]: a quoted name runs to the next quote, which
    // ends it even when no blank follows; an unquoted one ends at the first blank or tab.
    if (at < end && command_line[at] == CharT('"')) {
        ++at;
        while (at < end && command_line[at] != CharT('"')) ++at;
        if (at < end) ++at;
    } else {
        while (at < end && command_line[at] != CharT(' ') && command_line[at] != CharT('\t')) ++at;
    }
    while (at < end && is_blank_or_control(command_line[at])) ++at;
    return command_line.substr(at);
}

// CommandLineToArgvW's rules for an argument after the program's name: a blank or a tab outside
// quotes ends it; a quote opens or closes a quoted part and is dropped; backslashes are themselves
// except right before a quote, where each pair is one backslash and an odd one left over makes the
// quote a character; within a quoted part, two quotes are a quote character that ends the part,
// three one that keeps it open.
template <typename CharT>
std::basic_string<CharT> first_argument(std::basic_string_view<CharT> arguments) {
    std::basic_string<CharT> argument;
    std::size_t quotes = 0;  // 1 inside a quoted part; 0 outside
    std::size_t backslashes = 0;
    std::size_t at = 0;
    while (at < arguments.size()) {
        const CharT c = arguments[at];
        if ((c == CharT(' ') || c == CharT('\t')) && quotes == 0) break;
        if (c == CharT('\\')) {
            argument += c;
            ++backslashes;
            ++at;
            continue;
        }
        if (c != CharT('"')) {
            argument += c;
            backslashes = 0;
            ++at;
            continue;
        }
        argument.resize(argument.size() - backslashes / 2);
        if (backslashes % 2 == 0) {
            ++quotes;
        } else {
            argument.back() = CharT('"');
        }
        backslashes = 0;
        ++at;
        for (; at < arguments.size() && arguments[at] == CharT('"'); ++at) {
            if (++quotes == 3) {
                argument += CharT('"');
                quotes = 0;
            }
        }
        if (quotes == 2) quotes = 0;
    }
    return argument;
}

}  // namespace command_line_detail

// What follows the program name and the blanks and control characters (code units up to 0x20) after
// it, unchanged: quotes, inner and trailing blanks stay. Empty when nothing follows the name.
inline std::wstring_view argument_after_program_name(std::wstring_view command_line) {
    return command_line_detail::argument_after_program_name(command_line);
}
inline std::u16string_view argument_after_program_name(std::u16string_view command_line) {
    return command_line_detail::argument_after_program_name(command_line);
}
inline std::string_view argument_after_program_name(std::string_view command_line) {
    return command_line_detail::argument_after_program_name(command_line);
}

// The first of the arguments, as the system splits a command line (CommandLineToArgvW): the name
// of the first of several files dropped on the program, a quoted name without its quotes.
inline std::wstring first_argument(std::wstring_view arguments) {
    return command_line_detail::first_argument(arguments);
}
inline std::u16string first_argument(std::u16string_view arguments) {
    return command_line_detail::first_argument(arguments);
}
inline std::string first_argument(std::string_view arguments) {
    return command_line_detail::first_argument(arguments);
}

// The file name that the argument holds: the whole argument where it names a file (an unquoted
// name with blanks); otherwise its first argument, so that of several files dropped on the program
// the first is loaded and a quoted name loses its quotes. `names_a_file` asks the system.
template <typename CharT, typename NamesAFile>
std::basic_string<CharT> file_name_from_argument(std::basic_string_view<CharT> argument,
                                                 NamesAFile&& names_a_file) {
    std::basic_string<CharT> whole(argument);
    if (whole.empty() || names_a_file(whole)) return whole;
    return command_line_detail::first_argument(argument);
}

}  // namespace bidloom::platform
