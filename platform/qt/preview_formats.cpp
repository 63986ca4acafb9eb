// The formats of the preview's runs and blocks, and its image boxes.

#include "platform/qt/preview_formats.hpp"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <algorithm>

#include "platform/codepage/codepage.hpp"
#include "platform/qt/preview_drawing.hpp"

namespace bidloom::platform::qt::preview_look {
namespace {

// What an image run draws: a box of its size, holding its ALT text (a TEXTAREA's text, for a
// field).
constexpr int image_box_object = QTextFormat::UserObject + 1;
constexpr int image_width_property = QTextFormat::UserProperty + 1;
constexpr int image_height_property = QTextFormat::UserProperty + 2;
constexpr int image_alt_property = QTextFormat::UserProperty + 3;
constexpr int image_field_property = QTextFormat::UserProperty + 4;
// An image without a size or an ALT text of its own, as Chromium draws one that it could not load.
constexpr double image_empty_side = 16.0;
// Around the ALT text of an image without a size of its own.
constexpr double image_alt_margin = 2.0;
// A field's text, in a monospace face.
constexpr double field_text_pixels = 13.333;

QFont text_font(const QTextDocument* document, const QTextFormat& format) {
    QFont font = format.toCharFormat().font().resolve(document->defaultFont());
    if (format.boolProperty(image_field_property)) {
        font.setFamilies(monospace_families());
        font.setStyleHint(QFont::Monospace);
        font.setPointSizeF(field_text_pixels * points_per_pixel);
    }
    return font;
}

// Draws an image run: a thin frame of the image's size and its ALT text inside, clipped to it; an
// image without a size of its own as large as its ALT text. A field: a white box with its text from
// its top left.
class image_box final : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

  public:
    using QObject::QObject;
    QSizeF intrinsicSize(QTextDocument* document, int, const QTextFormat& format) override {
        return image_size(*document, format);
    }
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int,
                    const QTextFormat& format) override {
        painter->save();
        const bool field = format.boolProperty(image_field_property);
        if (field) painter->fillRect(rect, Qt::white);
        painter->setPen(QColor(0xA0, 0xA0, 0xA0));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        painter->setClipRect(rect);
        painter->setFont(text_font(document, format));
        painter->setPen(field ? QColor(Qt::black) : format.toCharFormat().foreground().color());
        painter->drawText(
            rect.adjusted(image_alt_margin, image_alt_margin, -image_alt_margin, -image_alt_margin),
            Qt::TextWordWrap | (field ? Qt::TextExpandTabs : 0),
            format.stringProperty(image_alt_property));
        painter->restore();
    }
};

// An ALT text, its references to characters beyond code page 932 ("&#N;") as those characters.
QString alt_text(std::string_view alt) {
    QString out = qstring(cp932_to_utf16(alt));
    for (qsizetype at = out.indexOf("&#"); at >= 0; at = out.indexOf("&#", at + 1)) {
        const qsizetype end = out.indexOf(';', at + 2);
        if (end < 0) break;
        bool number = false;
        const uint code = out.mid(at + 2, end - at - 2).toUInt(&number);
        if (!number || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            continue;
        }
        const char32_t character = code;
        out.replace(at, end - at + 1, QString::fromUcs4(&character, 1));
    }
    return out;
}

}  // namespace

QColor colour_of(text::preview_colour rgb) {
    return {static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
            static_cast<int>(rgb & 0xFF)};
}

QString qstring(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

QStringList page_families() {
    return {"DejaVu Sans", "IPAGothic", "Noto Sans CJK JP"};
}

QStringList monospace_families() {
    return {"DejaVu Sans Mono", "IPAGothic", "Noto Sans Mono CJK JP"};
}

// FONT FACE: the faces named, in their order, of which Qt takes the first one installed; CSS's
// generic names for what they stand for.
QStringList faces_of(std::string_view face) {
    QStringList out;
    while (!face.empty()) {
        const std::size_t comma = face.find(',');
        std::string_view name = face.substr(0, comma);
        face = comma == std::string_view::npos ? std::string_view() : face.substr(comma + 1);
        while (!name.empty() &&
               (name.front() == ' ' || name.front() == '"' || name.front() == '\''))
            name.remove_prefix(1);
        while (!name.empty() && (name.back() == ' ' || name.back() == '"' || name.back() == '\''))
            name.remove_suffix(1);
        if (name.empty()) continue;
        const QString family = qstring(cp932_to_utf16(name)).toLower();
        if (family == "monospace") {
            out += monospace_families();
        } else if (family == "serif") {
            out += QStringList{"DejaVu Serif", "IPAMincho", "Noto Serif CJK JP"};
        } else if (family == "sans-serif") {
            out += page_families();
        } else {
            out += qstring(cp932_to_utf16(name));
        }
    }
    return out;
}

QTextCharFormat char_format_of(const text::preview_style& style) {
    QTextCharFormat format;
    format.setFontWeight(style.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(style.italic);
    format.setFontUnderline(style.underline);
    format.setFontStrikeOut(style.strike);
    format.setFontPointSize(style.size * points_per_pixel);
    // The page's own colour is the view's text colour, black.
    if (style.colour) format.setForeground(colour_of(*style.colour));
    if (style.background) format.setBackground(colour_of(*style.background));
    QStringList families = faces_of(style.face);
    if (style.monospace) {
        format.setFontFixedPitch(true);
        format.setFontStyleHint(QFont::Monospace);
    }
    if (!families.isEmpty() || style.monospace) {
        families += style.monospace ? monospace_families() : page_families();
        format.setFontFamilies(families);
    }
    // Raised or lowered by a share of the run's own height, in the size the run has: Qt's own
    // superscript would draw it smaller still.
    if (style.baseline == text::preview_baseline::super) format.setBaselineOffset(33.0);
    if (style.baseline == text::preview_baseline::sub) format.setBaselineOffset(-20.0);
    if (style.link) format.setAnchor(true);
    return format;
}

QString run_text(const text::preview_run& run) {
    if (run.image) return {QChar::ObjectReplacementCharacter};
    if (run.character != 0) return QString::fromUcs4(&run.character, 1);
    return qstring(cp932_to_utf16(run.text));
}

QTextCharFormat run_format(const text::preview_run& run) {
    QTextCharFormat format = char_format_of(run.style);
    if (run.image) {
        format.setObjectType(image_box_object);
        format.setProperty(image_width_property, std::max(0.0, run.image->width));
        format.setProperty(image_height_property, std::max(0.0, run.image->height));
        format.setProperty(image_alt_property, alt_text(run.image->alt));
        format.setProperty(image_field_property, run.image->field);
    }
    return format;
}

Qt::Alignment alignment_of(text::preview_align align) {
    switch (align) {
        case text::preview_align::center:
            return Qt::AlignHCenter;
        case text::preview_align::right:
            return Qt::AlignRight;
        case text::preview_align::justify:
            return Qt::AlignJustify;
        case text::preview_align::left:
            break;
    }
    return Qt::AlignLeft;
}

QTextLength length_of(const text::preview_length& length) {
    switch (length.in) {
        case text::preview_length::unit::pixels:
            return QTextLength(QTextLength::FixedLength, length.value);
        case text::preview_length::unit::percent:
            return QTextLength(QTextLength::PercentageLength, length.value);
        case text::preview_length::unit::none:
            break;
    }
    return {};
}

QTextListFormat::Style list_style_of(text::preview_marker marker) {
    switch (marker) {
        case text::preview_marker::circle:
            return QTextListFormat::ListCircle;
        case text::preview_marker::square:
            return QTextListFormat::ListSquare;
        case text::preview_marker::decimal:
            return QTextListFormat::ListDecimal;
        case text::preview_marker::lower_alpha:
            return QTextListFormat::ListLowerAlpha;
        case text::preview_marker::upper_alpha:
            return QTextListFormat::ListUpperAlpha;
        case text::preview_marker::lower_roman:
            return QTextListFormat::ListLowerRoman;
        case text::preview_marker::upper_roman:
            return QTextListFormat::ListUpperRoman;
        case text::preview_marker::disc:
        case text::preview_marker::none:
            break;
    }
    return QTextListFormat::ListDisc;
}

bool counted(text::preview_marker marker) {
    return marker != text::preview_marker::none && marker != text::preview_marker::disc &&
           marker != text::preview_marker::circle && marker != text::preview_marker::square;
}

QSizeF image_size(const QTextDocument& document, const QTextFormat& format) {
    const double width = format.doubleProperty(image_width_property);
    const double height = format.doubleProperty(image_height_property);
    if (width > 0 || height > 0) return {width, height};
    const QString alt = format.stringProperty(image_alt_property);
    if (alt.isEmpty()) return {image_empty_side, image_empty_side};
    const QFontMetricsF metrics(text_font(&document, format));
    return {metrics.horizontalAdvance(alt) + 2 * image_alt_margin,
            metrics.height() + 2 * image_alt_margin};
}

void draw_images_in(QTextDocument& document) {
    document.documentLayout()->registerHandler(image_box_object, new image_box(&document));
}

}  // namespace bidloom::platform::qt::preview_look

#include "preview_formats.moc"
