#pragma once
// The clipboard, held only while its content is replaced.

#include <windows.h>

#include <string_view>

#include "platform/services.hpp"

namespace bidloom::platform::win32 {

// Replaces the clipboard's content by the text in three formats: the code page 932 bytes and a NUL
// as CF_TEXT, the same text as CF_UNICODETEXT, and CF_LOCALE Japanese, so that pasting gives the
// right characters on any system locale. `owner` must be a window: with none, Windows refuses the
// data. Busy when another program holds the clipboard for about a second; throws platform::failure
// when the system refuses the data.
clipboard_result put_text_on_clipboard(HWND owner, std::string_view cp932);

// Replaces the clipboard's content by the bitmap, which the clipboard then owns.
clipboard_result put_bitmap_on_clipboard(HWND owner, HBITMAP bitmap);

}  // namespace bidloom::platform::win32
