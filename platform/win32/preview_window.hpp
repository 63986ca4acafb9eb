#pragma once
// The preview window's drawing: the listing's HTML as a browser lays it out (the document of
// text/preview_document.hpp) in a rich edit control, from one RTF stream; under it the check box
// that lays the listing out as wide as a phone's browser, the line of what it leaves out and the
// list of warnings.

#include <windows.h>

#include <cstddef>

#include "text/preview_document.hpp"

namespace bidloom::platform::win32 {

// The size of the page's own text at 96 dots an inch, in pixels: a browser's default.
inline constexpr int preview_text_pixels = 16;
// The width of a phone's browser in CSS pixels, at which "スマホ幅" lays the listing out, its
// page margins of 8 pixels on either side included.
inline constexpr int phone_width_pixels = 375;
// The most lines of the box that the preview draws; a line under the drawing says how many more
// there are. Fewer than the Qt window's: Wine's rich edit takes about a millisecond and a half to
// take in a short paragraph with a small table, and the window answers nothing meanwhile.
inline constexpr std::size_t preview_most_lines = 2000;

// The preview window's children, by their control identifiers: the rich edit control (the first
// child), the phone-width check box, the line of what is left out and the list of warnings.
inline constexpr int preview_view_id = 1;
inline constexpr int preview_phone_id = 2;
inline constexpr int preview_left_out_id = 3;
inline constexpr int preview_warnings_id = 4;

// Sent to the preview window, answers 1 while a drawing waits (in its queue, or after a long one
// for as long again), else 0: what the preview shows is then that of the box and the title now.
inline constexpr UINT preview_redraw_due_message = WM_APP + 2;

// The rich edit control's window class, from the newest rich edit library the system has; loaded
// once and kept while the program runs. Throws platform::failure when there is none.
const wchar_t* rich_edit_class();

// Replaces what `rich_edit` shows with `document` for a window at `dpi`, its tables fitted into
// `available` CSS pixels (0: as wide as they like): white paper, the page's text in a Japanese
// proportional face at preview_text_pixels scaled. The scroll position stays where it was.
void show_preview_document(HWND rich_edit, const text::preview_document& document, int dpi,
                           double available);

}  // namespace bidloom::platform::win32
