#pragma once
// The preview's document drawn with Qt's rich-text engine: every line of a paragraph as a text
// block, rules as blocks that draw a rule, list items with their markers, tables with their cells,
// in the styles of their runs. Drawn anew only where the document changed: typing in a long listing
// redraws the lines and cells that the keystroke changed, not the listing.

#include <QFont>
#include <QTextFormat>
#include <cstddef>
#include <memory>
#include <vector>

#include "text/preview_document.hpp"

class QTextDocument;

namespace bidloom::platform::qt {

// The page's own look, as a browser draws a page without style sheets: 16 CSS pixels (12 of Qt's
// points at 96 logical dots an inch), black on white, 8 pixels of margin.
inline constexpr double preview_base_pixels = 16.0;
inline constexpr double preview_margin_pixels = 8.0;
// Qt's points are 1/72 of its logical inch, which is 96 logical pixels at every display scale; a
// browser's CSS pixel is one logical pixel.
inline constexpr double points_per_pixel = 72.0 / 96.0;

// The property of a block format that marks a line of a table's caption, which the preview draws
// above the table.
inline constexpr int preview_caption_property = QTextFormat::UserProperty + 10;

// The page's own face, as Chromium draws a page that names none (DejaVu Sans, and the IPA gothic
// for Japanese).
QFont preview_page_font();

// What a document draws with, kept between drawings so that the next one changes only what
// differs. Owns the content of the QTextDocument it draws into.
class preview_drawing {
  public:
    explicit preview_drawing(QTextDocument& into);
    ~preview_drawing();
    preview_drawing(const preview_drawing&) = delete;
    preview_drawing& operator=(const preview_drawing&) = delete;

    // Draws `document` in place of the one drawn before: the pieces (a line, a rule, a table, a
    // table's cell) that are the same in both stay as they are drawn.
    void draw(text::preview_document document);
    // Draws `document` from nothing.
    void draw_anew(text::preview_document document);
    // The document is laid out `width` CSS pixels wide (0: not known): its tables that are wider
    // squeeze to fit, as a browser squeezes them.
    void fit_to(double width);
    const text::preview_document& drawn() const { return drawn_; }

    struct extent;

  private:
    double room() const;

    QTextDocument& document_;
    text::preview_document drawn_;
    std::vector<extent> extents_;
    double width_ = 0.0;
};

}  // namespace bidloom::platform::qt
