// The edit box's text at the boundary of both window layers.

#include <string>

#include "platform/codepage/codepage.hpp"

namespace bidloom::platform {
namespace {

// Carries edit box text between the program's code page 932 bytes and UTF-16. On the way in only
// CR LF is a line break; a lone CR or LF shows as the symbol U+240D or U+240A, and the way back
// turns it into the control character again. Text from the box or a paste is read more loosely:
// CR, LF, U+2028 and U+2029 each end a line there.
constexpr char16_t cr = u'\r';
constexpr char16_t lf = u'\n';
constexpr char16_t line_separator = u'\u2028';
constexpr char16_t paragraph_separator = u'\u2029';
constexpr char16_t kept_line_feed = u'\u240A';
constexpr char16_t kept_carriage_return = u'\u240D';

}  // namespace

std::u16string edit_box_unicode(std::string_view bytes, std::u16string_view line_break) {
    // Without a NUL, find gives npos and substr keeps all the bytes.
    const std::u16string text = cp932_to_utf16(bytes.substr(0, bytes.find('\0')));
    std::u16string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit == cr && i + 1 < text.size() && text[i + 1] == lf) {
            result += line_break;
            ++i;
        } else if (unit == cr) {
            result += kept_carriage_return;
        } else if (unit == lf) {
            result += kept_line_feed;
        } else {
            result += unit;
        }
    }
    return result;
}

std::u16string pasted_lines(std::u16string_view text, std::u16string_view line_break) {
    std::u16string lines;
    lines.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit == cr || unit == lf || unit == line_separator || unit == paragraph_separator) {
            // CR LF counts once, so "a\r\n\nb" gets two breaks, not three.
            if (unit == cr && i + 1 < text.size() && text[i + 1] == lf) ++i;
            lines += line_break;
        } else {
            lines += unit;
        }
    }
    return lines;
}

std::string edit_box_bytes(std::u16string_view text) {
    std::u16string program = pasted_lines(text, u"\r\n");
    for (char16_t& unit : program) {
        // Must follow pasted_lines: restored before it, a lone LF would come out as CR LF.
        if (unit == kept_line_feed) unit = lf;
        if (unit == kept_carriage_return) unit = cr;
    }
    return utf16_to_cp932(program);
}

}  // namespace bidloom::platform
