/*
 * Joins the notice texts from ready code page 932 pieces without converting anything, so base
 * names and explanations must arrive in that encoding.
 */
#include "form/notices.hpp"

namespace bidloom::form {

std::string notice_caption(std::string_view base_name) {
    return std::string(base_name) + std::string(notice_caption_suffix);
}

std::string fatal_error_text(unsigned line, int error_number, std::string_view explanation) {
    std::string text = "\r\n";
    text += main_source_unit;
    text += " [";
    text += std::to_string(line);
    text += line_word;
    text += "]:";
    text += error_word;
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
    text += stopped;
    text += ' ';
    text += main_source_unit;
    // Unlike in the fatal text, no blank stands between the unit and the bracket.
    text += '[';
    text += std::to_string(line);
    text += line_word;
    text += "] \r\n";
    text += press_any_key;
    return text;
}

}  // namespace bidloom::form
