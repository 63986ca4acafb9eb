#pragma once
// How the preview's document looks in Qt's rich text: the character formats of its runs (faces,
// sizes, colours, lines, raised and lowered text), the boxes of its images, its alignments, lengths
// and list markers. Private to the preview of platform/qt.

#include <QColor>
#include <QString>
#include <QStringList>
#include <QTextFormat>
#include <QTextLength>
#include <string_view>

#include "text/preview_document.hpp"

class QTextDocument;

namespace bidloom::platform::qt::preview_look {

QColor colour_of(text::preview_colour rgb);
QString qstring(std::u16string_view text);

// The faces that Chromium draws a page in where it names none, on Debian with its Japanese fonts:
// DejaVu Sans for Latin letters, the IPA gothic of fixed width for Japanese; and those of its
// monospace.
QStringList page_families();
QStringList monospace_families();

QTextCharFormat char_format_of(const text::preview_style& style);
// A run's text in UTF-16 (an image's is U+FFFC), and the format that draws it.
QString run_text(const text::preview_run& run);
QTextCharFormat run_format(const text::preview_run& run);
// Draws the image runs of the document as their boxes (from now on).
void draw_images_in(QTextDocument& document);
// The size of an image run's box in CSS pixels, as the document lays it out.
QSizeF image_size(const QTextDocument& document, const QTextFormat& format);

Qt::Alignment alignment_of(text::preview_align align);
QTextLength length_of(const text::preview_length& length);
QTextListFormat::Style list_style_of(text::preview_marker marker);
// A marker that counts its items (decimal, letters, roman), rather than a bullet.
bool counted(text::preview_marker marker);

}  // namespace bidloom::platform::qt::preview_look
