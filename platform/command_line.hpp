#pragma once
// The file name that Bidloom takes from its process command line on Windows. Written for any code
// unit type, so that the 16-bit command line of Windows and the wider strings of other systems
// share one rule. The results are views into the string passed in.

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

template <typename CharT>
constexpr std::basic_string_view<CharT> file_name_from_argument(
    std::basic_string_view<CharT> argument) {
    if (argument.empty() || argument.front() != CharT('"')) return argument;
    // A path with blanks comes quoted from the desktop; with several files dropped on the program,
    // only the first one is taken.
    std::basic_string_view<CharT> rest = argument.substr(1);
    return rest.substr(0, rest.find(CharT('"')));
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

// The file name that the argument holds: when it begins with a double quote, what stands between
// that quote and the next one (the rest when none follows); otherwise the whole argument.
inline std::wstring_view file_name_from_argument(std::wstring_view argument) {
    return command_line_detail::file_name_from_argument(argument);
}
inline std::u16string_view file_name_from_argument(std::u16string_view argument) {
    return command_line_detail::file_name_from_argument(argument);
}
inline std::string_view file_name_from_argument(std::string_view argument) {
    return command_line_detail::file_name_from_argument(argument);
}

}  // namespace bidloom::platform
