// The preview window: a window of its own, a child of MAINFORM so that it goes with it, that holds
// a read-only text view drawn from the parser's document, the phone-width item, the line of what it
// leaves out and the list of warnings. Drawn anew after the box's text or the window's title
// changed, once the code that changed them has returned; while a redraw takes long, keys that come
// faster than it are drawn together.

#include "platform/qt/preview.hpp"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "form/description/captions.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/qt/parts.hpp"
#include "platform/qt/preview_accessible.hpp"
#include "platform/qt/preview_drawing.hpp"
#include "platform/qt/text_boundary.hpp"
#include "text/preview_document.hpp"

namespace bidloom::platform::qt {
namespace {

// The preview first stands to the right of MAINFORM, as tall as it.
constexpr int gap_to_form = 8;
constexpr int first_width = 480;
// A redraw that takes longer than this waits, after the one before, as long as that one took:
// typing on then costs at most about half the processor, whatever the listing.
constexpr qint64 long_redraw_ms = 8;
// The warnings' list shows this many before it scrolls.
constexpr int warnings_shown = 4;

QString qstring(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

std::u16string_view units(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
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

class preview_window final : public QWidget {
  public:
    explicit preview_window(window::parts& parts)
        : QWidget(parts.form, Qt::Window | Qt::WindowDoesNotAcceptFocus), parts_(parts) {
        QWidget* form = parts.form;
        // A window of its own that never takes the keyboard: the seller reads, scrolls and
        // resizes it while typing on in the box, and the box keeps its focus.
        setWindowTitle(qstring(escape_window_title(caption_text(parts.description.preview_title))));
        if (!form->windowIcon().isNull()) setWindowIcon(form->windowIcon());
        setObjectName(QStringLiteral("PREVIEW"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
        installEventFilter(new keyboard_stays_on_form(form, this));

        view_ = new QTextEdit(this);
        view_->setObjectName(QStringLiteral("PREVIEW_TEXT"));
        view_->setAccessibleName(windowTitle());
        view_->setFocusPolicy(Qt::NoFocus);
        view_->setReadOnly(true);
        view_->setUndoRedoEnabled(false);
        view_->setFrameShape(QFrame::NoFrame);
        view_->setLineWrapMode(QTextEdit::WidgetWidth);
        // A menu would take the focus from the box while it is up.
        view_->setContextMenuPolicy(Qt::NoContextMenu);
        QPalette palette = view_->palette();
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, Qt::black);
        view_->setPalette(palette);
        drawing_ = std::make_unique<preview_drawing>(*view_->document());
        // Tables squeeze into the width that the listing is laid out in.
        view_->viewport()->installEventFilter(this);

        phone_ = new QCheckBox(qstring(caption_text(form::phone_width_item)), this);
        phone_->setObjectName(QStringLiteral("PHONE_WIDTH"));
        phone_->setFocusPolicy(Qt::NoFocus);
        QObject::connect(phone_, &QCheckBox::toggled, this, [this](bool on) { lay_out(on); });
        left_out_ = new QLabel(this);
        left_out_->setObjectName(QStringLiteral("PREVIEW_LEFT_OUT"));
        left_out_->hide();
        warnings_ = new QListWidget(this);
        warnings_->setObjectName(QStringLiteral("PREVIEW_WARNINGS"));
        warnings_->setFocusPolicy(Qt::NoFocus);
        warnings_->setSelectionMode(QAbstractItemView::NoSelection);
        warnings_->setContextMenuPolicy(Qt::NoContextMenu);
        warnings_->hide();

        auto* row = new QHBoxLayout;
        row->setContentsMargins(6, 2, 6, 2);
        row->addWidget(phone_);
        row->addStretch(1);
        row->addWidget(left_out_);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(view_, 1);
        column->addLayout(row);
        column->addWidget(warnings_);
        setGeometry(first_place(form));

        // Connected beside the box's and the title's own signals, to this window: when it goes
        // with MAINFORM, so do they.
        for (const QPointer<QWidget>& control : parts.controls) {
            if (auto* edit = qobject_cast<QPlainTextEdit*>(control.data())) {
                QObject::connect(edit, &QPlainTextEdit::textChanged, this, [this] { follow(); });
            }
        }
        QObject::connect(form, &QWidget::windowTitleChanged, this, [this] { follow(); });
    }

    QTextEdit* view() const { return view_; }
    QCheckBox* phone_width() const { return phone_; }
    QListWidget* warnings() const { return warnings_; }
    QLabel* left_out() const { return left_out_; }

    void redraw() {
        if (!isVisible() || parts_.preview == nullptr || !parts_.form || parts_.closed) return;
        QElapsedTimer took;
        took.start();
        try {
            std::string box;
            for (const QPointer<QWidget>& control : parts_.controls) {
                if (auto* edit = qobject_cast<QPlainTextEdit*>(control.data())) {
                    box = edit_box_bytes(units(edit->document()->toRawText()));
                    break;
                }
            }
            text::preview_document document =
                text::preview_document_of(parts_.preview->preview_html(box), preview_most_lines);
            show_warnings(document.warnings);
            show_left_out(document.lines_left_out);
            // Drawn anew where the seller had scrolled to.
            const int scrolled = view_->verticalScrollBar()->value();
            drawing_->draw(std::move(document));
            view_->verticalScrollBar()->setValue(scrolled);
            publish_attributes();
        } catch (const std::bad_alloc&) {
            // The preview keeps what it showed, to be drawn anew at the next change; MAINFORM goes
            // on as it would without a preview.
        }
        cost_ms_ = took.elapsed();
        since_.start();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_->viewport() && event->type() == QEvent::Resize &&
            !phone_->isChecked()) {
            drawing_->fit_to(view_->viewport()->width());
        }
        return QWidget::eventFilter(watched, event);
    }

  private:
    // The text view's attributes on the accessibility bus, once the program is on one: Qt's
    // bridge reaches the bus a moment after the program starts, so where it is not there yet, it
    // is looked for again a while.
    void publish_attributes() {
        if (publish_text_attributes(view_) || looking_for_bus_) return;
        looking_for_bus_ = true;
        look_for_bus(40);
    }
    void look_for_bus(int tries) {
        if (publish_text_attributes(view_) || tries == 0) {
            looking_for_bus_ = false;
            return;
        }
        QTimer::singleShot(250, this, [this, tries] { look_for_bus(tries - 1); });
    }

    // A redraw once the code that changed the box or the title has returned, and after a long
    // one, not before as long again has passed.
    void follow() {
        if (!isVisible() || due_) return;
        due_ = true;
        qint64 wait = 0;
        if (cost_ms_ > long_redraw_ms && since_.isValid()) {
            wait = std::max<qint64>(0, cost_ms_ - since_.elapsed());
        }
        QTimer::singleShot(static_cast<int>(wait), this, [this] {
            due_ = false;
            redraw();
        });
    }

    // As wide as a phone's browser, or as the window.
    void lay_out(bool phone) {
        if (phone) {
            view_->setLineWrapMode(QTextEdit::FixedPixelWidth);
            view_->setLineWrapColumnOrWidth(phone_width_pixels);
            drawing_->fit_to(phone_width_pixels);
        } else {
            view_->setLineWrapMode(QTextEdit::WidgetWidth);
            drawing_->fit_to(view_->viewport()->width());
        }
    }

    void show_warnings(const std::vector<text::preview_warning>& warnings) {
        if (warnings == shown_warnings_) return;
        shown_warnings_ = warnings;
        warnings_->clear();
        for (const text::preview_warning& warning : warnings) {
            warnings_->addItem(qstring(cp932_to_utf16(text::preview_warning_text(warning))));
        }
        warnings_->setVisible(!warnings.empty());
        const int row = warnings_->sizeHintForRow(0);
        const int rows = std::min<int>(static_cast<int>(warnings.size()), warnings_shown);
        warnings_->setFixedHeight(rows * std::max(row, 1) + 2 * warnings_->frameWidth());
    }

    void show_left_out(std::size_t lines) {
        if (lines == 0) {
            left_out_->hide();
            return;
        }
        left_out_->setText(qstring(cp932_to_utf16(text::preview_left_out_text(lines))));
        left_out_->show();
    }

  public:
    bool redraw_due() const { return due_; }

  private:
    window::parts& parts_;
    QTextEdit* view_ = nullptr;
    QCheckBox* phone_ = nullptr;
    QLabel* left_out_ = nullptr;
    QListWidget* warnings_ = nullptr;
    std::unique_ptr<preview_drawing> drawing_;
    std::vector<text::preview_warning> shown_warnings_;
    bool due_ = false;
    bool looking_for_bus_ = false;
    qint64 cost_ms_ = 0;
    QElapsedTimer since_;  // since the last redraw ended
};

preview_window* as_preview(QWidget* widget) {
    return dynamic_cast<preview_window*>(widget);
}

}  // namespace

void refresh_preview(window::parts& parts) {
    if (preview_window* preview = as_preview(parts.preview_view)) preview->redraw();
}

void open_preview(window::parts& parts) {
    if (!parts.form || parts.closed) return;
    if (!parts.preview_view) parts.preview_view = new preview_window(parts);
    QWidget* preview = parts.preview_view;
    preview->show();
    preview->raise();
    refresh_preview(parts);
}

QTextEdit* preview_text_view(QWidget* preview) {
    const preview_window* p = as_preview(preview);
    return p != nullptr ? p->view() : nullptr;
}

QCheckBox* preview_phone_width(QWidget* preview) {
    const preview_window* p = as_preview(preview);
    return p != nullptr ? p->phone_width() : nullptr;
}

QListWidget* preview_warnings(QWidget* preview) {
    const preview_window* p = as_preview(preview);
    return p != nullptr ? p->warnings() : nullptr;
}

bool preview_redraw_due(QWidget* preview) {
    const preview_window* p = as_preview(preview);
    return p != nullptr && p->redraw_due();
}

QLabel* preview_left_out(QWidget* preview) {
    const preview_window* p = as_preview(preview);
    return p != nullptr ? p->left_out() : nullptr;
}

}  // namespace bidloom::platform::qt
