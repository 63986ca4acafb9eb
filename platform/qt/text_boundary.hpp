#pragma once
// The texts of the program (code page 932 bytes, CR LF between lines) as Qt's widgets hold them
// (UTF-16), and back. Qt-free, so that the rules can be checked on their own.
//
// The edit box keeps one paragraph per line, by the rule both window layers share
// (platform::edit_box_unicode and platform::edit_box_bytes): a CR LF pair is a paragraph break, a
// lone LF or CR a mark that breaks no line, and whatever the box draws as a line break reaches the
// program as CR LF.

#include <string>
#include <string_view>

namespace bidloom::platform::qt {

inline constexpr char16_t paragraph_break = u'\n';  // as QPlainTextEdit::setPlainText takes it
inline constexpr char16_t raw_paragraph_break = u'\u2029';  // as QTextDocument::toRawText gives it

// A NUL byte ends a text that a window is given.
std::string_view up_to_nul(std::string_view bytes);

// For QPlainTextEdit::setPlainText. The other way, from QTextDocument::toRawText (paragraphs
// separated by U+2029), is platform::edit_box_bytes itself.
std::u16string edit_box_text(std::string_view bytes);

// Captions, labels and message texts: CR LF becomes one LF, as Qt breaks lines there.
std::u16string caption_text(std::string_view bytes);
// The other way: LF becomes CR LF again.
std::string caption_bytes(std::u16string_view text);

// Qt reads "[*]" in a window title as the place of its modified mark; doubled, it stands for
// itself.
std::u16string escape_window_title(std::u16string_view title);
std::u16string unescape_window_title(std::u16string_view title);

}  // namespace bidloom::platform::qt
