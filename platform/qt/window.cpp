/*
 * Runs the program's one form and its message boxes through handles instead of widget pointers. A
 * handle is either the form's or a control's index added to a base, and each call looks its widget
 * up anew, so one that outlived its widget ends in an error rather than a stale pointer. Text is
 * converted on every crossing, from code page 932 to UTF-16 and back. Events run when the caller
 * asks for them or while a message box is open, and after a requested round the form is checked
 * for having been closed.
 */
#include "platform/qt/window.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <string_view>
#include <utility>

#include "platform/codepage/codepage.hpp"
#include "platform/failure.hpp"
#include "platform/qt/parts.hpp"
#include "platform/qt/text_boundary.hpp"

namespace bidloom::platform::qt {
namespace {

QString qstring(std::u16string_view text) {
    // Makes a copy, so the text passed in need not outlive the call.
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

std::u16string_view units(const QString& text) {
    // Only a view into the string, valid as long as it is. Passing a temporary is fine within one
    // expression, as get_text does, but the view must not be stored.
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

[[noreturn]] void no_such_window() {
    throw failure(error::no_such_window, {});
}

}  // namespace

window::window(const form::window_description& description)
    : parts_(std::make_unique<parts>(description)) {
    // The input rules are built from the finished parts, so the widgets come first; the form is
    // shown last, when both are in place.
    build_window(*parts_);
    parts_->rules = std::make_unique<input_rules>(*parts_);
    parts_->form->show();
}

window::~window() = default;

void window::attach(event_sink& sink) {
    parts_->sink = &sink;
}

void window::attach_preview(preview_source& source) {
    parts_->preview = &source;
}

handle window::form() {
    if (!parts_->form) no_such_window();
    return form_handle;
}

handle window::control(std::string_view name) {
    if (!parts_->form) no_such_window();
    const auto& controls = parts_->description.controls;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        // The handle is the control's index in the description, and widget() uses the same index
        // on the list of widgets, so both lists must keep one order. If two controls share a name,
        // the first is found.
        if (controls[i].name == name) return first_control_handle + i;
    }
    throw failure(error::no_such_control, {});
}

QWidget* window::widget(handle target) const {
    if (target == form_handle) return parts_->form;
    // The lower bound is tested before the subtraction, so that the difference cannot fall below
    // zero and pass for a large index.
    if (!parts_->form || target < first_control_handle ||
        target - first_control_handle >= parts_->controls.size()) {
        return nullptr;
    }
    return parts_->controls[target - first_control_handle];
}

QWidget* window::preview_window() const {
    return parts_->preview_view;
}

void window::set_text(handle target, std::string_view text) {
    QWidget* widget = this->widget(target);
    if (widget == nullptr) no_such_window();
    if (target == form_handle) {
        // The NUL cut comes first, on the bytes, so nothing behind it is converted. Escaping comes
        // last, and get_text undoes it, so that a title with "[*]" reads back as it was set.
        widget->setWindowTitle(qstring(escape_window_title(cp932_to_utf16(up_to_nul(text)))));
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
        edit->setPlainText(qstring(edit_box_text(text)));
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        button->setText(qstring(caption_text(text)));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(qstring(caption_text(text)));
        // Only labels need this step after a change of text; it takes the control's place in the
        // list, not its handle.
        follow_label_text(*parts_, parts::place_of(target));
    } else {
        throw failure(error::wrong_kind_of_control, {});
    }
}

std::string window::get_text(handle target) {
    QWidget* widget = this->widget(target);
    if (widget == nullptr) no_such_window();
    if (target == form_handle) {
        return utf16_to_cp932(unescape_window_title(units(widget->windowTitle())));
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
        // toRawText() keeps U+2029 between paragraphs, which lets edit_box_bytes tell a paragraph
        // break from a lone line feed in the text.
        return edit_box_bytes(units(edit->document()->toRawText()));
    }
    if (auto* button = qobject_cast<QPushButton*>(widget))
        return caption_bytes(units(button->text()));
    if (auto* label = qobject_cast<QLabel*>(widget)) return caption_bytes(units(label->text()));
    throw failure(error::wrong_kind_of_control, {});
}

void window::show(handle target, bool visible) {
    QWidget* widget = this->widget(target);
    if (widget == nullptr) no_such_window();
    widget->setVisible(visible);
}

void window::give_focus(handle target) {
    QWidget* widget = this->widget(target);
    if (widget == nullptr) no_such_window();
    widget->setFocus(Qt::OtherFocusReason);
}

namespace {

// The words of these boxes' buttons as a Japanese Windows shows them, whatever the desktop's
// language and whether Qt's own translations are installed.
constexpr std::string_view yes_word = "\x82\xCD\x82\xA2";           // はい
constexpr std::string_view no_word = "\x82\xA2\x82\xA2\x82\xA6";    // いいえ
constexpr std::string_view ok_word = "OK";                          // OK
constexpr std::string_view help_word = "\x83\x77\x83\x8B\x83\x76";  // ヘルプ

void name_buttons(QMessageBox& box) {
    const std::pair<QMessageBox::StandardButton, std::string_view> words[] = {
        {QMessageBox::Yes, yes_word},
        {QMessageBox::No, no_word},
        {QMessageBox::Ok, ok_word},
        {QMessageBox::Help, help_word}};
    for (const auto& [button, word] : words) {
        // button() gives null for a button the box does not have, so one list serves all the
        // boxes.
        if (QAbstractButton* shown = box.button(button)) {
            shown->setText(qstring(cp932_to_utf16(word)));
        }
    }
}

// Modal to MAINFORM while it exists; Qt blocks the window's input until the box is answered.
int run_box(QMessageBox& box, const QString& caption, const QString& text) {
    // Needs the box's buttons to exist already, which is why the callers pass them to the
    // constructor.
    name_buttons(box);
    box.setWindowTitle(caption);
    // Keeps Qt from guessing at markup, so that a text with "<b>" in it is shown as written.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec();
}

}  // namespace

answer window::ask(handle owner, std::string_view caption, std::string_view text) {
    // An owner of 0 stands for the form and is accepted even when the form is gone; the box then
    // has no parent. Any other owner must still have a widget.
    QWidget* parent = owner == 0 ? parts_->form.data() : widget(owner);
    if (owner != 0 && parent == nullptr) no_such_window();
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No,
                    parent != nullptr ? parent->window() : nullptr);
    box.setDefaultButton(QMessageBox::Yes);
    const int result = run_box(box, qstring(escape_window_title(caption_text(caption))),
                               qstring(caption_text(text)));
    // Everything but Yes counts as no, including a box dismissed with Escape.
    return result == QMessageBox::Yes ? answer::yes : answer::no;
}

void window::tell(handle owner, std::string_view caption, std::string_view text) {
    QWidget* parent = owner == 0 ? parts_->form.data() : widget(owner);
    if (owner != 0 && parent == nullptr) no_such_window();
    QMessageBox box(QMessageBox::Warning, QString(), QString(), QMessageBox::Ok,
                    parent != nullptr ? parent->window() : nullptr);
    run_box(box, qstring(escape_window_title(caption_text(caption))), qstring(caption_text(text)));
}

void window::show_notice(notice_kind kind, std::string_view caption, std::string_view text) {
    const bool fatal = kind == notice_kind::fatal_error;
    QMessageBox box(QMessageBox::Warning, QString(), QString(),
                    fatal ? QMessageBox::Ok | QMessageBox::Help : QMessageBox::Ok, parts_->form);
    box.setDefaultButton(QMessageBox::Ok);
    const QString title = qstring(escape_window_title(caption_text(caption)));
    const QString message = qstring(caption_text(text));
    // The program has no help file: Help leaves the notice up, as it would with none to show.
    while (run_box(box, title, message) == QMessageBox::Help) {
    }
}

void window::process_pending() {
    // Handles what is waiting and returns at once if there is nothing. The check for a closed form
    // follows the events, since one of them may have closed it.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    parts_->destroy_if_closed();
}

void window::process_one() {
    // Differs from process_pending in that it sleeps until an event arrives when none is waiting,
    // so a caller can loop on it without using the processor.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    parts_->destroy_if_closed();
}

bool window::form_exists() {
    // A form that was closed but not yet taken down counts as gone, although its widget is still
    // there.
    return parts_->form && !parts_->closed;
}

}  // namespace bidloom::platform::qt
