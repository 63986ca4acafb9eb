/*
 * Carries out the window layer's operations on one Win32 form and its controls. The operations
 * share one parts structure, which the constructor has built into a window and the destructor has
 * taken down. A handle from a caller passes through its checked function before Windows gets it,
 * and text is converted on the way in and out. Messages are fetched by process_pending or
 * process_one and handed to the parts; both look first whether the form still exists. Questions
 * and notices with an owner run through message_box, which restores the focus.
 */
#include "platform/win32/window.hpp"

#include <windows.h>

#include "platform/failure.hpp"
#include "platform/win32/parts.hpp"
#include "platform/win32/system_text.hpp"

namespace bidloom::platform::win32 {

namespace {

UINT notice_style(notice_kind kind) {
    // MB_HELP adds a Help button; pressing it sends WM_HELP to the owner and leaves the box open.
    return kind == notice_kind::fatal_error ? MB_ICONEXCLAMATION | MB_OK | MB_HELP
                                            : MB_ICONEXCLAMATION | MB_OK;
}

}  // namespace

window::window(const form::window_description& description) : parts_(std::make_unique<parts>()) {
    // Only the address is kept, so the description must outlive the window. It is set first
    // because build_window receives nothing but the parts.
    parts_->description = &description;
    build_window(*parts_);
}

window::~window() {
    take_down_window(*parts_);
}

void window::show_window(int show_state) {
    ShowWindow(parts_->form, show_state);
    // Sends WM_PAINT at once instead of leaving the first painting to the message loop.
    UpdateWindow(parts_->form);
}

// ---- the operations of the window layer ----

void window::attach(event_sink& sink) {
    parts_->sink = &sink;
}

void window::attach_preview(preview_source& source) {
    parts_->preview = &source;
}

handle window::form() {
    return handle_of(parts_->checked(handle_of(parts_->form)));
}

handle window::control(std::string_view name) {
    // Searches in the order of the list and takes the first entry with the name; an unknown name
    // ends in the no_such_control failure.
    for (const control_entry& entry : parts_->controls)
        if (entry.description->name == name)
            return handle_of(parts_->checked(handle_of(entry.window)));
    throw failure(error::no_such_control, {});
}

void window::set_text(handle target, std::string_view text) {
    HWND target_window = parts_->checked(target);
    const std::wstring shown =
        parts_->is_edit_box(target_window) ? edit_box_wide(text) : wide(text);
    // The conversion is finished before this call, so the last error read on failure belongs to
    // SetWindowTextW.
    if (!SetWindowTextW(target_window, shown.c_str())) throw last_error_failure();
    parts_->follow_label_text(target_window);
    // A multi-line box reports no change for a text set this way, and the title names the mode.
    if (target_window == parts_->form || parts_->is_edit_box(target_window))
        parts_->preview_follows_change();
}

std::string window::get_text(handle target) {
    HWND target_window = parts_->checked(target);
    const int length = GetWindowTextLengthW(target_window);
    // One unit more than the length, for the terminating null that GetWindowTextW writes: "abc"
    // needs 4.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(target_window, text.data(), length + 1);
    // GetWindowTextLengthW may report more than the text holds, so the count actually copied,
    // without the null, decides the size.
    text.resize(static_cast<std::size_t>(copied));
    return parts_->is_edit_box(target_window) ? edit_box_narrow(text) : narrow(text);
}

void window::show(handle target, bool visible) {
    ShowWindow(parts_->checked(target), visible ? SW_SHOW : SW_HIDE);
}

void window::give_focus(handle target) {
    SetFocus(parts_->checked(target));
}

namespace {

// A modal box; the focus inside MAINFORM comes back to where it was.
int message_box(window::parts& s, HWND owner, std::string_view caption, std::string_view text,
                UINT style) {
    // Remembered before the box opens, because the box takes the focus.
    const HWND focus = GetFocus();
    const int result = MessageBoxW(owner, wide(text).c_str(), wide(caption).c_str(), style);
    // Read at once: the focus calls below can overwrite the last error.
    const DWORD error = result == 0 ? GetLastError() : ERROR_SUCCESS;
    // The box runs its own message loop, in which the form or the control can be destroyed, so
    // both are looked at again before the focus goes back.
    if (s.form != nullptr && IsWindow(s.form) && s.is_ours(focus) && IsWindow(focus))
        SetFocus(focus);
    if (result == 0) throw system_failure(error);
    return result;
}

HWND owner_window(const window::parts& s, handle owner) {
    if (owner == 0) return nullptr;
    // A box disables its owner while it is open; going up to the root makes that the whole
    // top-level window even when a control was given. Zero means no owner.
    return GetAncestor(s.checked(owner), GA_ROOT);
}

}  // namespace

answer window::ask(handle owner, std::string_view caption, std::string_view text) {
    const int result = message_box(*parts_, owner_window(*parts_, owner), caption, text,
                                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1);
    // A yes/no box has no Cancel, so a result other than IDYES is IDNO; a box that could not open
    // has thrown already.
    return result == IDYES ? answer::yes : answer::no;
}

void window::tell(handle owner, std::string_view caption, std::string_view text) {
    message_box(*parts_, owner_window(*parts_, owner), caption, text, MB_OK | MB_ICONEXCLAMATION);
}

void window::show_notice(notice_kind kind, std::string_view caption, std::string_view text) {
    if (!form_exists()) {
        show_notice_without_window(kind, caption, text);
        return;
    }
    message_box(*parts_, parts_->form, caption, text, notice_style(kind));
}

void window::process_pending() {
    MSG message{};
    // The form is looked at again before each message, because handling the previous one may have
    // destroyed it. An empty queue ends the loop without waiting.
    while (form_exists() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            DestroyWindow(parts_->form);
            return;
        }
        parts_->handle(message);
    }
}

void window::process_one() {
    if (!form_exists()) return;
    MSG message{};
    // Waits until a message arrives. The result has three cases despite its type: -1 for an error,
    // 0 for WM_QUIT and nonzero for other messages, so -1 must be sorted out first.
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) throw last_error_failure();
    if (got == 0) {
        // Nobody in the program posts WM_QUIT; a session that ends takes the window with it.
        DestroyWindow(parts_->form);
        return;
    }
    parts_->handle(message);
}

bool window::form_exists() {
    // The stored handle alone is not enough: IsWindow also notices a window that was destroyed
    // from outside.
    return parts_->form != nullptr && IsWindow(parts_->form);
}

void show_notice_without_window(notice_kind kind, std::string_view caption, std::string_view text) {
    // The result is dropped, so unlike message_box this does not throw when the box cannot be
    // shown.
    MessageBoxW(nullptr, wide(text).c_str(), wide(caption).c_str(), notice_style(kind));
}

}  // namespace bidloom::platform::win32
