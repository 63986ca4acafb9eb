#pragma once
// The preview window's drawing: the runs of the listing's HTML in a rich edit control, each in its
// style, one paragraph for each line, as a browser draws the page.

#include <windows.h>

#include <vector>

#include "text/preview.hpp"

namespace bidloom::platform::win32 {

// The size of the page's own text at 96 dots an inch, in pixels: a browser's default.
inline constexpr int preview_text_pixels = 16;

// The rich edit control's window class, from the newest rich edit library the system has; loaded
// once and kept while the program runs. Throws platform::failure when there is none.
const wchar_t* rich_edit_class();

// Replaces what `rich_edit` shows with `lines` for a window at `dpi`: white paper, the page's text
// in a Japanese proportional face at preview_text_pixels scaled, each BIG 1.2 times the size
// around it, bold and colour as the style says, each line a paragraph but for an empty last one.
// The scroll position stays where it was.
void show_preview_lines(HWND rich_edit, const std::vector<text::preview_line>& lines, int dpi);

}  // namespace bidloom::platform::win32
