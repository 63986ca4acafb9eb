#pragma once
// The preview window of the Qt layer: the listing's HTML drawn as a browser draws it, in a
// separate window owned by MAINFORM that follows the edit box and the title. It raises no event
// and writes nothing of MAINFORM.

#include <QColor>
#include <QString>
#include <vector>

#include "platform/qt/window.hpp"
#include "text/preview.hpp"

class QTextDocument;

namespace bidloom::platform::qt {

// The page's own look, as a browser draws a page without style sheets: 16 CSS pixels (12 of Qt's
// points at 96 logical dots an inch), black on white, 8 pixels of margin.
inline constexpr double preview_base_pixels = 16.0;
inline constexpr double preview_big_step = 1.2;  // "larger", as a browser draws BIG
inline constexpr double preview_margin_pixels = 8.0;

// Replaces what `into` holds with the lines on the page's own look, one paragraph per line, each
// run in its style; an empty last line (after a closing "<BR>") draws nothing, as in a browser.
void draw_preview(QTextDocument& into, const std::vector<text::preview_line>& lines);

// What a preview document draws, read back from the document's own formats, so that it can be set
// beside what a browser draws: one entry a paragraph, each a list of runs of one look. Neighbouring
// runs of the same look are one run. A document that shows nothing has no line.
struct drawn_run {
    QString text;
    QColor colour;
    int weight = 400;     // CSS font weight: 400 or 700
    double pixels = 0.0;  // font size in CSS pixels (Qt's points by 96 / 72), to 1/100

    friend bool operator==(const drawn_run&, const drawn_run&) = default;
};
using drawn_line = std::vector<drawn_run>;
std::vector<drawn_line> drawn_lines(const QTextDocument& document);

// Shows the preview window of the window in `parts` (made at the first call), raised, without
// taking the keyboard focus from MAINFORM, and draws it anew.
void open_preview(window::parts& parts);
// Draws the open preview anew from the box's text as the program's preview source reads it.
void refresh_preview(window::parts& parts);

}  // namespace bidloom::platform::qt
