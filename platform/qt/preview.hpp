#pragma once
// The preview window of the Qt layer: the listing's HTML drawn as a browser draws it, in a
// separate window owned by MAINFORM that follows the edit box and the title; under the drawing, a
// check item that lays it out as wide as a phone's browser, the lines it leaves out and the
// warnings. It raises no event and writes nothing of MAINFORM.

#include <cstddef>

#include "platform/qt/window.hpp"

class QCheckBox;
class QLabel;
class QListWidget;
class QTextEdit;
class QWidget;

namespace bidloom::platform::qt {

// The width of a phone's browser in CSS pixels, at which "スマホ幅" lays the listing out.
inline constexpr int phone_width_pixels = 375;

// The most lines of the box that the preview draws; a line under the drawing says how many more
// there are. Drawing 4,000 lines of a listing takes Qt about 0.1 s on one processor, its first
// time: the preview of a listing of any size opens at once, and typing in it stays fluid.
inline constexpr std::size_t preview_most_lines = 4000;

// Shows the preview window of the window in `parts` (made at the first call), raised, without
// taking the keyboard focus from MAINFORM, and draws it anew.
void open_preview(window::parts& parts);
// Draws the open preview anew from the box's text as the program's preview source reads it.
void refresh_preview(window::parts& parts);

// The parts of a preview window (window::preview_window), for the tests and the screenshot:
// nullptr where `preview` is none.
QTextEdit* preview_text_view(QWidget* preview);
QCheckBox* preview_phone_width(QWidget* preview);
QListWidget* preview_warnings(QWidget* preview);
QLabel* preview_left_out(QWidget* preview);
// Whether a redraw waits: after a long one, the next waits as long again, so that what the preview
// shows is that of the box a moment ago.
bool preview_redraw_due(QWidget* preview);

}  // namespace bidloom::platform::qt
