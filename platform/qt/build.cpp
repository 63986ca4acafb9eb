// The window assembled from the window description: the window, every control of it, their fonts
// and colours, and the menu of the window's background ("コピー(&Y)", then "プレビュー(&P)"); the
// frame fitted to the described outer size, and the widgets taken down once the window is closed.

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

#include "form/description/access.hpp"
#include "form/description/captions.hpp"
#include "platform/qt/parts.hpp"
#include "platform/qt/preview.hpp"
#include "platform/qt/text_boundary.hpp"

namespace bidloom::platform::qt {
namespace {

QString qstring(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

QColor qcolour(form::colour c) {
    return QColor(c.red, c.green, c.blue);
}

// The installed Japanese gothic faces that stand for the two faces of the description: a
// fixed-pitch one and a proportional one, each with the usual Debian fallbacks.
QStringList families_for(std::string_view face) {
    if (face == form::gothic_face) {
        return {"IPAGothic", "VL Gothic", "Noto Sans Mono CJK JP", "Noto Sans CJK JP"};
    }
    if (face == form::pgothic_face) {
        return {"IPAPGothic", "VL PGothic", "Noto Sans CJK JP", "IPAGothic"};
    }
    return {qstring(caption_text(face))};
}

QFont font_for(const form::font_description& description) {
    QFont font;
    font.setFamilies(families_for(description.face));
    font.setStyleHint(description.face == form::gothic_face ? QFont::Monospace : QFont::SansSerif);
    // The controls stand at the description's positions and sizes in Qt's logical pixels, which Qt
    // scales by the display's scale (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS, Xft.dpi, the
    // desktop's own setting). The text goes by the same pixels: the points become pixels by the
    // logical resolution (96 pixels per inch at every scale, unless the desktop asks for larger
    // type), the description's formula over ten inches of it, so that 11 points are 15 pixels,
    // 12 are 16 and 10 are 13, and the scale that grows the window grows the text alike. The
    // screen's physical size plays no part: the platforms often invent it (Qt's offscreen screen,
    // a virtual X display), and type sized by it would not fit the controls on a dense monitor.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dots_per_inch = screen != nullptr ? screen->logicalDotsPerInchY() : 0.0;
    const int pixels_in_ten_inches = qRound(10 * (dots_per_inch > 0 ? dots_per_inch : 96.0));
    const int pixels = form::font_pixel_height(description.points, pixels_in_ten_inches, 254);
    font.setPixelSize(qMax(1, pixels));
    font.setWeight(description.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(description.italic);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

void colour(QWidget* widget, QPalette::ColorRole text_role, QPalette::ColorRole background_role,
            const form::control_description& description) {
    QPalette palette = widget->palette();
    palette.setColor(text_role, qcolour(description.text_colour));
    palette.setColor(background_role, qcolour(description.background));
    widget->setPalette(palette);
}

QWidget* make_edit_box(QWidget* form, const form::control_description& description) {
    auto* edit = new QPlainTextEdit(form);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    edit->setLineWidth(2);
    // Tab moves the focus; the form's rules see it before the edit box does.
    edit->setTabChangesFocus(false);
    edit->setFocusPolicy(Qt::StrongFocus);
    edit->setPlainText(qstring(edit_box_text(description.text)));
    colour(edit, QPalette::Text, QPalette::Base, description);
    return edit;
}

QWidget* make_button(QWidget* form, const form::control_description& description) {
    auto* button = new QPushButton(qstring(caption_text(description.text)), form);
    // Drawn as the default button, but Enter in the edit box must not press it.
    button->setAutoDefault(false);
    button->setDefault(description.default_button);
    button->setFocusPolicy(description.tab_stop ? Qt::StrongFocus : Qt::ClickFocus);
    button->setContextMenuPolicy(Qt::PreventContextMenu);
    colour(button, QPalette::ButtonText, QPalette::Button, description);
    return button;
}

QWidget* make_label(QWidget* form, window::parts& parts, place at) {
    const form::control_description& description = parts.description.controls[at];
    QLabel* label = new_label(form, parts, at);
    label->setTextFormat(Qt::PlainText);
    label->setText(qstring(caption_text(description.text)));
    label->setAlignment(
        Qt::AlignTop |
        (description.align == form::alignment::centre ? Qt::AlignHCenter : Qt::AlignLeft));
    label->setWordWrap(description.wraps);
    label->setMargin(0);
    label->setIndent(0);
    label->setFocusPolicy(Qt::NoFocus);
    label->setContextMenuPolicy(Qt::PreventContextMenu);
    label->setAutoFillBackground(true);
    colour(label, QPalette::WindowText, QPalette::Window, description);
    return label;
}

QMenu* make_copy_menu(QWidget* form, const form::window_description& description) {
    auto* menu = new QMenu(form);
    QMenu* copy = menu->addMenu(qstring(caption_text(description.copy_menu)));
    // The window layer prints no text on the window itself, so the text item copies an empty text.
    copy->addAction(qstring(caption_text(description.copy_text_item)),
                    [] { QGuiApplication::clipboard()->setText(QString()); });
    copy->addAction(qstring(caption_text(description.copy_graphic_item)),
                    [form] { QGuiApplication::clipboard()->setPixmap(form->grab()); });
    return menu;
}

}  // namespace

void build_window(window::parts& into) {
    const form::window_description& description = into.description;
    auto* form = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                          Qt::WindowCloseButtonHint);
    into.form = form;
    form->setWindowTitle(qstring(escape_window_title(caption_text(description.title))));
    form->setObjectName(QString::fromUtf8(description.name.data(),
                                          static_cast<qsizetype>(description.name.size())));
    QPalette palette = form->palette();
    palette.setColor(QPalette::Window, qcolour(description.background));
    form->setPalette(palette);
    form->setAutoFillBackground(true);
    into.copy_menu = make_copy_menu(form, description);
    into.copy_menu->addAction(qstring(caption_text(description.preview_item)),
                              [&into] { open_preview(into); });
    form->setFont(font_for(description.font));
    // The window itself is one stop of the Tab ring.
    form->setFocusPolicy(Qt::TabFocus);
    QIcon icon(QStringLiteral(":/bidloom/bidloom.png"));
    if (!icon.isNull()) form->setWindowIcon(icon);
    form->move(description.x, description.y);
    form->setFixedSize(description.width, description.height);

    for (std::size_t i = 0; i < description.controls.size(); ++i) {
        const form::control_description& control = description.controls[i];
        QWidget* widget = nullptr;
        switch (control.kind) {
            case form::control_kind::edit_box:
                widget = make_edit_box(form, control);
                break;
            case form::control_kind::command_button:
                widget = make_button(form, control);
                break;
            case form::control_kind::label:
                widget = make_label(form, into, i);
                break;
        }
        widget->setVisible(control.visible_at_start);
        widget->setObjectName(
            QString::fromUtf8(control.name.data(), static_cast<qsizetype>(control.name.size())));
        widget->setFont(font_for(control.font));
        widget->setGeometry(control.x, control.y, control.width, control.height);
        into.controls[i] = widget;
    }
    const place edit_box_label = form::place_named(description, description.access.edit_box_label);
    if (edit_box_label != window_itself) follow_label_text(into, edit_box_label);
}

window::parts::parts(const form::window_description& form_description)
    : description(form_description) {}

window::parts::~parts() {
    delete form.data();
}

handle window::parts::handle_of(const QWidget* widget) const {
    if (widget == form) return form_handle;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i] == widget) return first_control_handle + i;
    }
    return 0;
}

void window::parts::fit_frame() {
    if (!form || !form->isWindow()) return;
    const QSize frame = form->frameGeometry().size() - form->geometry().size();
    if (frame == frame_allowance || frame.width() < 0 || frame.height() < 0) return;
    frame_allowance = frame;
    form->setFixedSize(description.width - frame.width(), description.height - frame.height());
    form->move(description.x, description.y);
}

void window::parts::destroy_if_closed() {
    if (closed && form) {
        // The copy menu and every control are children of the window and go with it.
        delete form.data();
    }
}

}  // namespace bidloom::platform::qt
