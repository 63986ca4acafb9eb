/*
 * Converts between the program's bytes and the text of Qt's widgets, on the way in by cutting at a
 * NUL, decoding and then exchanging line ends, on the way out in reverse.
 */
#include "platform/qt/text_boundary.hpp"

#include "platform/codepage/codepage.hpp"

namespace bidloom::platform::qt {
namespace {

std::u16string replace_all(std::u16string_view text, std::u16string_view from,
                           std::u16string_view to) {
    std::u16string result;
    result.reserve(text.size());
    std::size_t at = 0;
    // The search resumes behind each hit, so inserted text is not searched again. `from` must not
    // be empty, or the loop would never advance.
    for (std::size_t hit; (hit = text.find(from, at)) != std::u16string_view::npos;
         at = hit + from.size()) {
        result.append(text.substr(at, hit - at));
        result.append(to);
    }
    result.append(text.substr(at));
    return result;
}

}  // namespace

std::string_view up_to_nul(std::string_view bytes) {
    // Without a NUL, find() gives npos and the whole text is kept.
    return bytes.substr(0, bytes.find('\0'));
}

std::u16string edit_box_text(std::string_view bytes) {
    return edit_box_unicode(bytes, std::u16string(1, paragraph_break));
}

std::u16string caption_text(std::string_view bytes) {
    return replace_all(cp932_to_utf16(up_to_nul(bytes)), u"\r\n", u"\n");
}

std::string caption_bytes(std::u16string_view text) {
    return utf16_to_cp932(replace_all(text, u"\n", u"\r\n"));
}

std::u16string escape_window_title(std::u16string_view title) {
    return replace_all(title, u"[*]", u"[*][*]");
}

std::u16string unescape_window_title(std::u16string_view title) {
    return replace_all(title, u"[*][*]", u"[*]");
}

}  // namespace bidloom::platform::qt
