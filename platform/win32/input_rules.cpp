// What the seller's input does to MAINFORM: the window procedure, whose every message has a handler
// of its own; the keyboard rules of the form before the messages reach their windows (the Tab ring,
// Enter and Space on a button, Alt and a label's letter); and the typed events that input raises.

#include <string>

#include "form/description/access.hpp"
#include "form/description/tab_ring.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/win32/clipboard.hpp"
#include "platform/win32/control_ids.hpp"
#include "platform/win32/parts.hpp"

namespace bidloom::platform::win32 {

namespace {

// An owner-drawn button reports the second press of a double-click as BN_DBLCLK and never clicks;
// here each press is a press, so that two quick clicks are two clicks.
WNDPROC standard_button_procedure = nullptr;

LRESULT CALLBACK button_procedure(HWND button, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_LBUTTONDBLCLK) message = WM_LBUTTONDOWN;
    return CallWindowProcW(standard_button_procedure, button, message, wparam, lparam);
}

// The edit box takes pasted text line by line: text from other programs may end its lines with LF
// or CR alone, which the box would not draw as new lines.
WNDPROC standard_edit_procedure = nullptr;

bool paste_lines(HWND edit) {
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(edit)) return false;
    std::wstring pasted;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
            pasted = units;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    const std::u16string lines =
        pasted_lines({reinterpret_cast<const char16_t*>(pasted.data()), pasted.size()}, u"\r\n");
    const std::wstring replacement(reinterpret_cast<const wchar_t*>(lines.data()), lines.size());
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(replacement.c_str()));
    return true;
}

LRESULT CALLBACK edit_procedure(HWND edit, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PASTE && paste_lines(edit)) return 0;
    if (message == WM_GETOBJECT) {
        if (const LRESULT object = accessible_object(edit, wparam, lparam)) return object;
    }
    return CallWindowProcW(standard_edit_procedure, edit, message, wparam, lparam);
}

bool is_repeat(LPARAM lparam) {
    return (lparam & (1 << 30)) != 0;
}

bool alt_is_down(LPARAM lparam) {
    return (lparam & (1 << 29)) != 0;
}

}  // namespace

void take_double_clicks_as_presses(HWND button) {
    standard_button_procedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(button_procedure)));
}

void take_pastes_as_lines(HWND edit) {
    standard_edit_procedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(edit_procedure)));
}

// ---- the window procedure ----

window::parts* parts_of(HWND window, UINT message, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
        return nullptr;
    }
    return reinterpret_cast<window::parts*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    window::parts* layer = parts_of(window, message, lparam);
    if (layer == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
        case WM_COMMAND:
            layer->on_command(wparam, lparam);
            return 0;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN:
            return layer->on_control_colour(reinterpret_cast<HDC>(wparam),
                                            reinterpret_cast<HWND>(lparam));
        case WM_DRAWITEM:
            layer->on_draw_button(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
            return TRUE;
        case WM_GETDPISCALEDSIZE: {
            // The size whose client area is the described one scaled; the frame has a size of its
            // own at each scale.
            *reinterpret_cast<SIZE*>(lparam) = layer->outer_size_at(static_cast<int>(wparam));
            return TRUE;
        }
        case WM_DPICHANGED:
            layer->on_dpi_changed(HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
            return 0;
        case WM_SYSCOMMAND:
            if (layer->on_system_command(wparam)) return 0;
            break;
        case WM_CLOSE:
            layer->on_close();
            return 0;
        case WM_ACTIVATE:
            layer->on_activate(wparam);
            return 0;
        case WM_DESTROY:
            layer->on_destroy();
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// ---- the window procedure's handlers ----

void window::parts::raise(HWND source, event_kind kind) {
    if (sink == nullptr) return;
    try {
        sink->raise(handle_of(source), place_of(source), kind);
    } catch (...) {
        if (!failure_in_procedure) failure_in_procedure = std::current_exception();
    }
}

void window::parts::on_command(WPARAM wparam, LPARAM lparam) {
    HWND source = reinterpret_cast<HWND>(lparam);
    const control_entry* entry = entry_of(source);
    if (entry == nullptr) return;
    const WORD code = HIWORD(wparam);
    switch (entry->description->kind) {
        case form::control_kind::command_button:
            if (code == BN_CLICKED) raise(source, event_kind::on);
            break;
        case form::control_kind::label:
            if (code == STN_CLICKED) raise(source, event_kind::click);
            if (code == STN_DBLCLK) raise(source, event_kind::dblclick);
            break;
        case form::control_kind::edit_box:
            if (code == EN_CHANGE) {
                raise(source, event_kind::change);
                preview_follows_change();
            }
            if (code == EN_SETFOCUS) raise(source, event_kind::setfocus);
            if (code == EN_KILLFOCUS) raise(source, event_kind::killfocus);
            break;
    }
}

bool window::parts::on_system_command(WPARAM command) {
    switch (command & 0xFFF0) {
        case copy_text_command:
            copy_text();
            return true;
        case copy_graphic_command:
            copy_graphic();
            return true;
        case preview_command:
            open_preview();
            return true;
        default:
            return false;
    }
}

void window::parts::copy_text() {
    // The text printed on the window itself: the program prints none.
    try {
        put_text_on_clipboard(form, "");
    } catch (...) {
        if (!failure_in_procedure) failure_in_procedure = std::current_exception();
    }
}

void window::parts::copy_graphic() {
    RECT client{};
    GetClientRect(form, &client);
    HDC window_dc = GetDC(form);
    HDC memory_dc = CreateCompatibleDC(window_dc);
    HBITMAP picture = CreateCompatibleBitmap(window_dc, client.right, client.bottom);
    HGDIOBJ previous = SelectObject(memory_dc, picture);
    BitBlt(memory_dc, 0, 0, client.right, client.bottom, window_dc, 0, 0, SRCCOPY);
    SelectObject(memory_dc, previous);
    DeleteDC(memory_dc);
    ReleaseDC(form, window_dc);
    try {
        put_bitmap_on_clipboard(form, picture);
    } catch (...) {
        if (!failure_in_procedure) failure_in_procedure = std::current_exception();
    }
}

void window::parts::on_close() {
    // Granted at once: the program has no handler for the question.
    raise(form, event_kind::queryclose);
    DestroyWindow(form);
}

void window::parts::on_activate(WPARAM wparam) {
    if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (is_ours(focus)) focus_before_deactivation = focus;
        return;
    }
    // Back to where the focus was, as a dialog box does, rather than to the window itself.
    if (HIWORD(wparam) == 0) {
        HWND target = is_ours(focus_before_deactivation) ? focus_before_deactivation : form;
        SetFocus(target);
    }
}

void window::parts::on_destroy() {
    key_pressed_button = nullptr;
}

bool window::parts::press_label(HWND label) {
    if (!IsWindowVisible(label) || !IsWindowEnabled(form)) return false;
    raise(label, event_kind::click);
    return true;
}

// ---- the keyboard ----

void window::parts::move_focus(bool backwards) {
    const place next =
        form::next_tab_stop(*description, place_of(GetFocus()), backwards, [this](place stop) {
            return (GetWindowLongW(controls[stop].window, GWL_STYLE) & WS_VISIBLE) != 0;
        });
    SetFocus(next == window_itself ? form : controls[next].window);
}

bool window::parts::on_label_key(const MSG& message) {
    // Alt alone with the letter: with Shift or Ctrl it is another key.
    if (!alt_is_down(message.lParam) || GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 ||
        message.wParam < 'A' || message.wParam > 'Z')
        return false;
    const place at = form::label_of_key(*description, static_cast<char>(message.wParam));
    if (at == window_itself) return false;
    // Held down, the key clicks once.
    if (!is_repeat(message.lParam)) press_label(controls[at].window);
    // The window's also while the label is hidden. It reaches its window untranslated: so the
    // system sees that Alt went down with another key (Alt going up alone would enter the window
    // menu), and no WM_SYSCHAR looks for a menu item of the letter, which would beep.
    DispatchMessageW(&message);
    return true;
}

bool window::parts::pre_process(const MSG& message) {
    if (!is_ours(message.hwnd)) return false;
    if (message.message == WM_SYSKEYDOWN) return on_label_key(message);
    if (message.message == WM_KEYDOWN) {
        if (message.wParam == VK_TAB) {
            if (GetKeyState(VK_CONTROL) < 0) return false;  // Ctrl+Tab goes to the focused control
            if (!is_repeat(message.lParam)) move_focus(GetKeyState(VK_SHIFT) < 0);
            return true;
        }
        if ((message.wParam == VK_RETURN || message.wParam == VK_SPACE) &&
            is_button(message.hwnd)) {
            if (!is_repeat(message.lParam) && key_pressed_button == nullptr) {
                key_pressed_button = message.hwnd;
                pressing_key = message.wParam;
                SendMessageW(message.hwnd, BM_SETSTATE, TRUE, 0);
            }
            return true;
        }
        return false;
    }
    if (message.message == WM_KEYUP && key_pressed_button != nullptr &&
        message.wParam == pressing_key) {
        HWND button = key_pressed_button;
        key_pressed_button = nullptr;
        SendMessageW(button, BM_SETSTATE, FALSE, 0);
        // Clicked only where the key went up on the button it went down on.
        if (message.hwnd == button)
            SendMessageW(form, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                         reinterpret_cast<LPARAM>(button));
        return true;
    }
    return false;
}

void window::parts::handle(MSG& message) {
    if (!pre_process(message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (failure_in_procedure) {
        std::exception_ptr carried = failure_in_procedure;
        failure_in_procedure = nullptr;
        std::rethrow_exception(carried);
    }
}

}  // namespace bidloom::platform::win32
