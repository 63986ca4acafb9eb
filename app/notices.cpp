/*
 * Builds the strings of the error and stop notices from fixed texts, a line number, an error
 * number and the program's file name. The functions keep no state and show nothing; each returns
 * its string to the caller.
 */
#include "app/notices.hpp"

#include <exception>

#include "platform/codepage.hpp"
#include "text/fixed_texts.hpp"

namespace bidloom::app {
namespace {

// The base name in code page 932; where the system's path cannot be decoded, its non-ASCII bytes
// become "?".
std::string base_name(const std::filesystem::path& own_file) {
    const std::filesystem::path stem = own_file.stem();
    try {
        return platform::utf16_to_cp932(stem.u16string());
    } catch (const std::exception&) {
        std::string name;
        for (auto unit : stem.native()) {
            // Where char is signed, a byte such as 0x83 is negative and would pass the test below
            // 0x80. As unsigned it is 131 and becomes "?". Each unit is replaced separately, so
            // one character of three bytes gives three question marks.
            const auto code = static_cast<std::make_unsigned_t<decltype(unit)>>(unit);
            name += code < 0x80 ? static_cast<char>(code) : '?';
        }
        return name;
    }
}

}  // namespace

std::string notice_caption(const std::filesystem::path& own_file) {
    return base_name(own_file) + std::string(texts::notice_caption_suffix);
}

std::string fatal_error_text(unsigned line, int error_number, std::string_view explanation) {
    std::string text = "\r\n";
    text += texts::main_source_unit;
    text += " [";
    text += std::to_string(line);
    text += texts::line_word;
    text += "]:";
    text += texts::error_word;
    text += '[';
    text += std::to_string(error_number);
    text += ']';
    if (!explanation.empty()) {
        text += '\n';
        text += explanation;
    }
    return text;
}

std::string stop_text(unsigned line) {
    std::string text = "\r\n";
    text += texts::stopped;
    text += ' ';
    text += texts::main_source_unit;
    text += '[';
    text += std::to_string(line);
    text += texts::line_word;
    text += "] \r\n";
    text += texts::press_any_key;
    return text;
}

}  // namespace bidloom::app
