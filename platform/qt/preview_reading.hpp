#pragma once
// What the preview window draws, read back from its QTextDocument: every character with its place
// and look, as a browser comparison sets it beside what a browser draws, and the text attributes
// of a run as a screen reader reads them over the accessibility bus.

#include <QColor>
#include <QMap>
#include <QString>
#include <optional>
#include <vector>

class QTextDocument;

namespace bidloom::platform::qt {

// One character that the preview draws; an image or a field is one too (U+FFFC), a tab is a blank.
// A blank where a line wraps draws nothing.
struct drawn_character {
    char32_t code = 0;
    // The table cells around it from the outermost in, each "t" and the table's number in the
    // document's order, "r" its row and "c" the cell's place in its row, counted from 0 and parted
    // by "/" ("t0r1c0/t1r0c0" for a table in a cell); "t0caption" in a table's caption; "-"
    // outside every table.
    QString cell = "-";
    // Its line's top and bottom in CSS pixels from the document's top, and the line counted from 0
    // in its cell: a new line where a character (or an empty line) starts below the line so far.
    double top = 0.0;
    double bottom = 0.0;
    int line = 0;
    std::optional<QColor> colour;  // nothing: the page's own, black
    int weight = 400;              // CSS font weight
    bool italic = false;
    bool underline = false;
    bool strike = false;
    double pixels = 16.0;  // font size in CSS pixels
    char align = 'l';      // of its line: l(eft), c(entre), r(ight) or j(ustified)
};

// Every character of the visible blocks, in the document's order, and how many lines there are
// outside tables (an empty line is one too). Lays the document out where it was not.
struct drawn_text {
    std::vector<drawn_character> characters;
    int lines = 0;
};
drawn_text drawn_characters(const QTextDocument& document);

// The text attributes of the run of one look around a position of the document, by the names and
// in the forms that AT-SPI gives them (weight, style, size in points, fg-color and bg-color as
// "r,g,b", justification, underline, strikethrough, vertical-align, family-name), and the run's
// first position and the one after it. What the preview publishes for its text view.
struct spoken_run {
    QMap<QString, QString> attributes;
    int start = 0;
    int end = 0;
};
spoken_run spoken_attributes(const QTextDocument& document, int position);

}  // namespace bidloom::platform::qt
