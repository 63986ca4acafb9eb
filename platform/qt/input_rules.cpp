// The form's rules of input: which presses and signals raise which events, the Tab ring, Enter on
// buttons, Ctrl+Tab in the edit box, the keys of the labels, the close box and the window's context
// menu.

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

#include "form/description/access.hpp"
#include "form/description/tab_ring.hpp"
#include "platform/qt/parts.hpp"

namespace bidloom::platform::qt {
namespace {

bool is_enter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Tab and Shift+Tab; Ctrl+Tab and Alt+Tab are no steps of the ring.
int tab_direction(const QKeyEvent* key) {
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return 0;
    if (key->key() == Qt::Key_Backtab) return -1;
    if (key->key() == Qt::Key_Tab) return key->modifiers() & Qt::ShiftModifier ? -1 : 1;
    return 0;
}

}  // namespace

input_rules::input_rules(window::parts& form_parts) : parts_(form_parts) {
    parts_.form->installEventFilter(this);
    for (const QPointer<QWidget>& control : parts_.controls) {
        control->installEventFilter(this);
    }
    for (const QPointer<QWidget>& control : parts_.controls) {
        if (auto* button = qobject_cast<QPushButton*>(control.data())) {
            QObject::connect(button, &QPushButton::clicked, [this, button] {
                const handle source = parts_.handle_of(button);
                raise(source, event_kind::on);
            });
        } else if (auto* edit = qobject_cast<QPlainTextEdit*>(control.data())) {
            QObject::connect(edit, &QPlainTextEdit::textChanged, [this, edit] {
                const handle source = parts_.handle_of(edit);
                raise(source, event_kind::change);
            });
        }
    }
    // Alt and the label's letter, wherever the focus is in the window. The key is the window's
    // also while the label is hidden, so that it never reaches the edit box as a typed letter; held
    // down, it clicks once.
    for (const form::key_label& key : parts_.description.access.key_labels) {
        const place at = form::place_named(parts_.description, key.name);
        if (at == window_itself) continue;
        QWidget* label = parts_.controls[at];
        auto* shortcut = new QShortcut(
            QKeySequence(QKeyCombination(Qt::AltModifier, static_cast<Qt::Key>(key.key))),
            parts_.form);
        shortcut->setAutoRepeat(false);
        QObject::connect(shortcut, &QShortcut::activated, [this, label] { press_label(label); });
    }
}

void input_rules::press_label(QWidget* label) const {
    if (parts_.closed || !label->isVisible() || QApplication::activeModalWidget() != nullptr)
        return;
    raise(parts_.handle_of(label), event_kind::click);
}

void input_rules::raise(handle source, event_kind kind) const {
    if (parts_.sink != nullptr) parts_.sink->raise(source, window::parts::place_of(source), kind);
}

bool input_rules::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) return false;
    if (widget == parts_.form) return form_events(widget, event);
    if (qobject_cast<QLabel*>(widget) != nullptr) return label_mouse(widget, event);
    if (qobject_cast<QPushButton*>(widget) != nullptr) return button_keys(widget, event);
    if (qobject_cast<QPlainTextEdit*>(widget) != nullptr) return edit_box_events(widget, event);
    return false;
}

bool input_rules::tab_ring(QWidget* widget, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int direction = tab_direction(key);
    if (direction == 0) return false;
    // The focus moves when the key goes down, once however long it is held.
    if (event->type() == QEvent::KeyRelease || key->isAutoRepeat()) return true;

    const handle at = parts_.handle_of(widget);
    if (at == 0) return false;
    const place next = form::next_tab_stop(
        parts_.description, window::parts::place_of(at), direction < 0,
        [this](place stop) { return parts_.controls[stop]->isVisibleTo(parts_.form); });
    QWidget* target = next == window_itself ? parts_.form.data() : parts_.controls[next].data();
    target->setFocus(direction > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool input_rules::button_keys(QWidget* button, QEvent* event) {
    if (tab_ring(button, event)) return true;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!is_enter(key->key())) return false;
    // Enter as Space: the pressed look on the way down, the click on the way up; repeats do
    // nothing.
    auto* push = static_cast<QPushButton*>(button);
    if (key->isAutoRepeat()) return true;
    if (event->type() == QEvent::KeyPress) {
        push->setDown(true);
    } else if (push->isDown()) {
        push->setDown(false);
        push->click();
    }
    return true;
}

bool input_rules::label_mouse(QWidget* label, QEvent* event) {
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool second_press = event->type() == QEvent::MouseButtonDblClick;
    if (!press && !second_press && event->type() != QEvent::MouseButtonRelease) return false;
    // Presses over a label end there: they neither reach the window nor move the focus.
    if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && (press || second_press)) {
        const handle source = parts_.handle_of(label);
        raise(source, press ? event_kind::click : event_kind::dblclick);
    }
    return true;
}

bool input_rules::edit_box_events(QWidget* edit, QEvent* event) {
    if (tab_ring(edit, event)) return true;
    const handle source = parts_.handle_of(edit);
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // Tab itself moves the focus, so Ctrl+Tab is how a tab character gets typed.
            if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
                static_cast<QPlainTextEdit*>(edit)->insertPlainText(QStringLiteral("\t"));
                return true;
            }
            return false;
        }
        case QEvent::FocusIn:
            raise(source, event_kind::setfocus);
            return false;
        case QEvent::FocusOut:
            raise(source, event_kind::killfocus);
            return false;
        default:
            return false;
    }
}

bool input_rules::form_events(QWidget* form, QEvent* event) {
    if (tab_ring(form, event)) return true;
    switch (event->type()) {
        case QEvent::Close:
            // No handler can refuse: the request is granted and the window goes with its controls.
            raise(form_handle, event_kind::queryclose);
            parts_.closed = true;
            return false;
        case QEvent::ContextMenu:
            if (parts_.copy_menu) {
                parts_.copy_menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            }
            return true;
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
            parts_.fit_frame();
            return false;
        default:
            return false;
    }
}

}  // namespace bidloom::platform::qt
