// The preview window: a read-only text view of its own, a child window of MAINFORM so that it goes
// with it, drawn from the parser's runs with a character format each, and drawn anew after the
// box's text or the window's title changed, once the code that changed them has returned.

#include "platform/qt/preview.hpp"

#include <QEvent>
#include <QFont>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <cmath>
#include <new>
#include <string_view>

#include "platform/codepage/codepage.hpp"
#include "platform/preview_text/preview_text.hpp"
#include "platform/qt/parts.hpp"
#include "platform/qt/text_boundary.hpp"

namespace bidloom::platform::qt {
namespace {

// Qt's points are 1/72 of its logical inch, which is 96 logical pixels at every display scale; a
// browser's CSS pixel is one logical pixel.
constexpr double points_per_pixel = 72.0 / 96.0;

// The preview first stands to the right of MAINFORM, as tall as it.
constexpr int gap_to_form = 8;
constexpr int first_width = 480;

QString qstring(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

std::u16string_view units(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// A proportional Japanese gothic, as a Japanese browser's default sans-serif face.
QFont page_font() {
    QFont font;
    font.setFamilies({"IPAPGothic", "VL PGothic", "Noto Sans CJK JP", "IPAGothic"});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(preview_base_pixels * points_per_pixel);
    return font;
}

QTextCharFormat format_of(const text::preview_style& style) {
    QTextCharFormat format;
    format.setFontWeight(style.bold ? QFont::Bold : QFont::Normal);
    const std::uint32_t rgb = style.colour.value_or(0x000000);
    format.setForeground(QColor(static_cast<int>((rgb >> 16) & 0xFF),
                                static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF)));
    format.setFontPointSize(style.size * points_per_pixel);
    return format;
}

// Where the platform activates every window that it shows (Qt's offscreen one does), or the
// window manager gives the preview the keyboard all the same, MAINFORM takes it back.
class keyboard_stays_on_form final : public QObject {
  public:
    keyboard_stays_on_form(QWidget* form, QObject* view) : QObject(view), form_(form) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && form_ && form_->isVisible() &&
            !form_->isMinimized()) {
            form_->activateWindow();
        }
        return false;
    }

  private:
    QPointer<QWidget> form_;
};

// The client area beside MAINFORM's, moved left as far as needed to stay on the screen.
QRect first_place(const QWidget* form) {
    const QRect outer = form->frameGeometry();
    const QRect client = form->geometry();
    QRect place(outer.right() + 1 + gap_to_form + (client.left() - outer.left()), client.top(),
                first_width, client.height());
    if (const QScreen* screen = form->screen()) {
        const QRect available = screen->availableGeometry();
        if (place.right() > available.right()) place.moveRight(available.right());
        if (place.left() < available.left()) place.moveLeft(available.left());
    }
    return place;
}

QTextEdit* make_preview(window::parts& parts) {
    QWidget* form = parts.form;
    auto* view = new QTextEdit(form);
    // A window of its own that never takes the keyboard: the seller reads, scrolls and resizes it
    // while typing on in the box, and the box keeps its focus.
    view->setWindowFlags(Qt::Window | Qt::WindowDoesNotAcceptFocus);
    view->setWindowTitle(
        qstring(escape_window_title(caption_text(parts.description.preview_title))));
    if (!form->windowIcon().isNull()) view->setWindowIcon(form->windowIcon());
    view->setObjectName(QStringLiteral("PREVIEW"));
    view->setAttribute(Qt::WA_ShowWithoutActivating);
    view->setFocusPolicy(Qt::NoFocus);
    view->installEventFilter(new keyboard_stays_on_form(form, view));
    view->setReadOnly(true);
    view->setUndoRedoEnabled(false);
    view->setFrameShape(QFrame::NoFrame);
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    // A menu would take the focus from the box while it is up.
    view->setContextMenuPolicy(Qt::NoContextMenu);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    view->setPalette(palette);
    view->setGeometry(first_place(form));

    // Connected beside the box's and the title's own signals, to the view: when the view goes with
    // MAINFORM, so do they.
    auto follow = [&parts] {
        if (!parts.preview_view || !parts.preview_view->isVisible() || parts.preview_due) return;
        parts.preview_due = true;
        QTimer::singleShot(0, parts.preview_view, [&parts] {
            parts.preview_due = false;
            refresh_preview(parts);
        });
    };
    for (const QPointer<QWidget>& control : parts.controls) {
        if (auto* edit = qobject_cast<QPlainTextEdit*>(control.data())) {
            QObject::connect(edit, &QPlainTextEdit::textChanged, view, follow);
        }
    }
    QObject::connect(form, &QWidget::windowTitleChanged, view, follow);
    return view;
}

}  // namespace

void draw_preview(QTextDocument& into, const std::vector<text::preview_line>& lines) {
    into.clear();
    into.setDefaultFont(page_font());
    into.setDocumentMargin(preview_margin_pixels);
    QTextCursor cursor(&into);
    cursor.beginEditBlock();
    // A browser draws nothing after the last line break.
    std::size_t count = lines.size();
    if (count > 0 && lines[count - 1].empty()) --count;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) cursor.insertBlock();
        for (const text::preview_run& run : lines[i]) {
            cursor.insertText(qstring(preview_run_text(run)), format_of(run.style));
        }
    }
    cursor.endEditBlock();
}

std::vector<drawn_line> drawn_lines(const QTextDocument& document) {
    std::vector<drawn_line> lines;
    // The one empty paragraph of a document that shows nothing is no line.
    if (document.isEmpty()) return lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        drawn_line& line = lines.emplace_back();
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (!piece.isValid() || piece.length() == 0) continue;
            const QTextCharFormat format = piece.charFormat();
            const QFont font = format.font();
            const double points = format.hasProperty(QTextFormat::FontPointSize)
                                      ? format.fontPointSize()
                                      : document.defaultFont().pointSizeF();
            drawn_run run{piece.text(),
                          format.hasProperty(QTextFormat::ForegroundBrush)
                              ? format.foreground().color()
                              : QColor(Qt::black),
                          font.weight() >= QFont::Bold ? 700 : 400,
                          std::round(points / points_per_pixel * 100) / 100};
            if (!line.empty() && line.back().colour == run.colour &&
                line.back().weight == run.weight && line.back().pixels == run.pixels) {
                line.back().text += run.text;
            } else {
                line.push_back(std::move(run));
            }
        }
    }
    return lines;
}

void refresh_preview(window::parts& parts) {
    QTextEdit* view = parts.preview_view;
    if (view == nullptr || !view->isVisible() || parts.preview == nullptr || !parts.form ||
        parts.closed) {
        return;
    }
    try {
        std::string box;
        for (const QPointer<QWidget>& control : parts.controls) {
            if (auto* edit = qobject_cast<QPlainTextEdit*>(control.data())) {
                box = edit_box_bytes(units(edit->document()->toRawText()));
                break;
            }
        }
        const std::string html = parts.preview->preview_html(box);
        // Drawn anew where the seller had scrolled to.
        const int scrolled = view->verticalScrollBar()->value();
        draw_preview(*view->document(), text::preview_lines(html));
        view->verticalScrollBar()->setValue(scrolled);
    } catch (const std::bad_alloc&) {
        // The preview keeps what it showed, to be drawn anew at the next change; MAINFORM goes on
        // as it would without a preview.
    }
}

void open_preview(window::parts& parts) {
    if (!parts.form || parts.closed) return;
    if (!parts.preview_view) parts.preview_view = make_preview(parts);
    QTextEdit* view = parts.preview_view;
    view->show();
    view->raise();
    refresh_preview(parts);
}

}  // namespace bidloom::platform::qt
