#include "platform/win32/window.hpp"

#include <windows.h>

#include <exception>
#include <vector>

#include "form/tab_ring.hpp"
#include "platform/failure.hpp"
#include "platform/win32/clipboard.hpp"
#include "platform/win32/control_ids.hpp"
#include "platform/win32/fonts.hpp"
#include "platform/win32/system_text.hpp"

namespace bidloom::platform::win32 {

namespace {

constexpr int icon_resource = 1;

COLORREF colour_ref(form::colour c) {
    return RGB(c.red, c.green, c.blue);
}

handle handle_of(HWND window) {
    return reinterpret_cast<handle>(window);
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace

struct control_entry {
    const form::control_description* description;
    HWND window = nullptr;
    HFONT font = nullptr;
    HBRUSH background = nullptr;
};

// Everything the window layer keeps: the window, its controls with their GDI objects, and the
// state of the keyboard handling between messages.
struct window::state {
    const form::window_description* description = nullptr;
    HINSTANCE instance = nullptr;
    HWND form = nullptr;
    HBRUSH form_background = nullptr;
    std::vector<control_entry> controls;
    event_sink* sink = nullptr;
    // A failure inside the window procedure, carried out of DispatchMessageW.
    std::exception_ptr failure_in_procedure;
    // The button that Enter or Space went down on, and which of the two keys it was.
    HWND key_pressed_button = nullptr;
    WPARAM pressing_key = 0;
    // The focus as it was when the window last lost the activation.
    HWND focus_before_deactivation = nullptr;

    const control_entry* entry_of(HWND window) const {
        for (const control_entry& entry : controls)
            if (entry.window == window) return &entry;
        return nullptr;
    }

    bool is_ours(HWND window) const {
        return window != nullptr && form != nullptr && (window == form || IsChild(form, window));
    }

    bool is_button(HWND window) const {
        const control_entry* entry = entry_of(window);
        return entry != nullptr && entry->description->kind == form::control_kind::command_button;
    }

    HWND checked(handle target) const {
        HWND window = reinterpret_cast<HWND>(target);
        if (target == 0 || !IsWindow(window) || !is_ours(window))
            throw failure(error::no_such_window, {});
        return window;
    }

    // The place of a control in the description, or the window itself for anything else.
    place place_of(HWND window) const {
        for (std::size_t i = 0; i < controls.size(); ++i)
            if (controls[i].window == window) return i;
        return window_itself;
    }

    void raise(HWND source, event_kind kind) {
        if (sink == nullptr) return;
        try {
            sink->raise(handle_of(source), place_of(source), kind);
        } catch (...) {
            if (!failure_in_procedure) failure_in_procedure = std::current_exception();
        }
    }

    // Message handlers of the window procedure.
    void on_command(WPARAM wparam, LPARAM lparam);
    LRESULT on_control_colour(HDC dc, HWND control);
    void on_draw_button(const DRAWITEMSTRUCT& item);
    bool on_system_command(WPARAM command);
    void on_close();
    void on_activate(WPARAM wparam);
    void copy_text();
    void copy_graphic();

    // Keyboard handling before the messages reach their windows; true when the message is used up.
    bool pre_process(const MSG& message);
    void move_focus(bool backwards);
    void handle(MSG& message);
};

namespace {

window::state* state_of(HWND window) {
    return reinterpret_cast<window::state*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
        return DefWindowProcW(window, message, wparam, lparam);
    }
    window::state* layer = state_of(window);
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
            layer->key_pressed_button = nullptr;
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

DWORD control_style(const form::control_description& control) {
    DWORD style = WS_CHILD | (control.visible_at_start ? WS_VISIBLE : 0) |
                  (control.tab_stop ? WS_TABSTOP : 0);
    switch (control.kind) {
        case form::control_kind::edit_box:
            // No ES_AUTOVSCROLL and no text limit: the platform's own rules for typed lines apply.
            return style | ES_MULTILINE | ES_LEFT | WS_VSCROLL | WS_HSCROLL | ES_AUTOHSCROLL |
                   ES_WANTRETURN;
        case form::control_kind::command_button:
            // Drawn by the window itself, for the white face and black text.
            return style | BS_OWNERDRAW;
        case form::control_kind::label:
            if (control.align == form::alignment::centre) return style | SS_NOTIFY | SS_CENTER;
            return style | SS_NOTIFY | (control.wraps ? SS_LEFT : SS_LEFTNOWORDWRAP);
    }
    return style;
}

const wchar_t* control_class(form::control_kind kind) {
    switch (kind) {
        case form::control_kind::edit_box:
            return L"EDIT";
        case form::control_kind::command_button:
            return L"BUTTON";
        case form::control_kind::label:
            return L"STATIC";
    }
    return L"STATIC";
}

HICON load_icon(HINSTANCE instance, int size) {
    auto icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(icon_resource), IMAGE_ICON,
                                              size, size, LR_DEFAULTCOLOR));
    if (icon != nullptr) return icon;
    return static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(32512) /* IDI_APPLICATION */,
                                         IMAGE_ICON, size, size, LR_SHARED));
}

UINT notice_style(notice_kind kind) {
    return kind == notice_kind::fatal_error ? MB_ICONEXCLAMATION | MB_OK | MB_HELP
                                            : MB_ICONEXCLAMATION | MB_OK;
}

// Once for the process; the class and its background brush stay until the process ends.
void register_window_class(HINSTANCE instance, form::colour background) {
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_DBLCLKS;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    window_class.hIcon = load_icon(instance, 32);
    window_class.hIconSm = load_icon(instance, 16);
    window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    window_class.hbrBackground = CreateSolidBrush(colour_ref(background));
    window_class.lpszClassName = mainform_class;
    if (RegisterClassExW(&window_class) == 0) {
        const DWORD error = GetLastError();
        DeleteObject(window_class.hbrBackground);
        throw system_failure(error);
    }
    registered = true;
}

// An owner-drawn button reports the second press of a double-click as BN_DBLCLK and never clicks;
// here each press is a press, so that two quick clicks are two clicks.
WNDPROC standard_button_procedure = nullptr;

LRESULT CALLBACK button_procedure(HWND button, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_LBUTTONDBLCLK) message = WM_LBUTTONDOWN;
    return CallWindowProcW(standard_button_procedure, button, message, wparam, lparam);
}

bool is_repeat(LPARAM lparam) {
    return (lparam & (1 << 30)) != 0;
}

}  // namespace

// ---- building the window ----

window::window(const form::window_description& description)
    : state_(std::make_unique<state>()) {
    state& s = *state_;
    s.description = &description;
    s.instance = GetModuleHandleW(nullptr);
    s.form_background = CreateSolidBrush(colour_ref(description.background));

    register_window_class(s.instance, description.background);

    // Hidden until show_window; WS_CLIPCHILDREN so that the window does not paint over its
    // controls.
    s.form = CreateWindowExW(
        0, mainform_class, wide(description.title).c_str(),
        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN, description.x,
        description.y, description.width, description.height, nullptr, nullptr, s.instance, &s);
    if (s.form == nullptr) {
        const DWORD error = GetLastError();
        DeleteObject(s.form_background);
        throw system_failure(error);
    }

    HMENU window_menu = GetSystemMenu(s.form, FALSE);
    if (window_menu != nullptr) {
        HMENU copy_menu = CreatePopupMenu();
        AppendMenuW(copy_menu, MF_STRING, copy_text_command,
                    wide(description.copy_text_item).c_str());
        AppendMenuW(copy_menu, MF_STRING, copy_graphic_command,
                    wide(description.copy_graphic_item).c_str());
        AppendMenuW(window_menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(window_menu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(copy_menu),
                    wide(description.copy_menu).c_str());
    }

    s.controls.reserve(description.controls.size());
    for (std::size_t index = 0; index < description.controls.size(); ++index) {
        const form::control_description& control = description.controls[index];
        control_entry entry{&control};
        entry.window = CreateWindowExW(
            control.kind == form::control_kind::edit_box ? WS_EX_CLIENTEDGE : 0,
            control_class(control.kind), wide(control.text).c_str(), control_style(control),
            control.x, control.y, control.width, control.height, s.form,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(control_id(index))), s.instance, nullptr);
        if (entry.window == nullptr) {
            const failure refused = last_error_failure();
            DestroyWindow(s.form);
            throw refused;
        }
        if (control.kind == form::control_kind::command_button) {
            standard_button_procedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
                entry.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(button_procedure)));
        }
        entry.background = CreateSolidBrush(colour_ref(control.background));
        s.controls.push_back(entry);
        s.controls.back().font = create_font(control.font);
        SendMessageW(entry.window, WM_SETFONT, reinterpret_cast<WPARAM>(s.controls.back().font),
                     FALSE);
    }
}

window::~window() {
    state& s = *state_;
    if (s.form != nullptr && IsWindow(s.form)) DestroyWindow(s.form);
    for (control_entry& entry : s.controls) {
        if (entry.font != nullptr) DeleteObject(entry.font);
        if (entry.background != nullptr) DeleteObject(entry.background);
    }
    DeleteObject(s.form_background);
}

void window::show_window(int show_state) {
    ShowWindow(state_->form, show_state);
    UpdateWindow(state_->form);
}

// ---- the window procedure's handlers ----

void window::state::on_command(WPARAM wparam, LPARAM lparam) {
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
            if (code == EN_CHANGE) raise(source, event_kind::change);
            if (code == EN_SETFOCUS) raise(source, event_kind::setfocus);
            if (code == EN_KILLFOCUS) raise(source, event_kind::killfocus);
            break;
    }
}

LRESULT window::state::on_control_colour(HDC dc, HWND control) {
    const control_entry* entry = entry_of(control);
    if (entry == nullptr) return reinterpret_cast<LRESULT>(form_background);
    SetTextColor(dc, colour_ref(entry->description->text_colour));
    SetBkColor(dc, colour_ref(entry->description->background));
    return reinterpret_cast<LRESULT>(entry->background);
}

void window::state::on_draw_button(const DRAWITEMSTRUCT& item) {
    const control_entry* entry = entry_of(item.hwndItem);
    if (entry == nullptr) return;
    HDC dc = item.hDC;
    RECT area = item.rcItem;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    FillRect(dc, &area, entry->background);
    if (entry->description->default_button) {
        // The default button's dark outer frame.
        FrameRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        InflateRect(&area, -1, -1);
    }
    DrawEdge(dc, &area, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
    if (pressed) OffsetRect(&area, 1, 1);

    const int length = GetWindowTextLengthW(item.hwndItem);
    std::wstring caption(static_cast<std::size_t>(length) + 1, L'\0');
    caption.resize(
        static_cast<std::size_t>(GetWindowTextW(item.hwndItem, caption.data(), length + 1)));
    HGDIOBJ previous_font = SelectObject(dc, entry->font);
    SetTextColor(dc, colour_ref(entry->description->text_colour));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &area,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, previous_font);

    if ((item.itemState & ODS_FOCUS) != 0) {
        RECT focus = item.rcItem;
        InflateRect(&focus, -4, -4);
        DrawFocusRect(dc, &focus);
    }
}

bool window::state::on_system_command(WPARAM command) {
    switch (command & 0xFFF0) {
        case copy_text_command:
            copy_text();
            return true;
        case copy_graphic_command:
            copy_graphic();
            return true;
        default:
            return false;
    }
}

void window::state::copy_text() {
    // The text printed on the window itself: the program prints none.
    try {
        put_text_on_clipboard(form, "");
    } catch (...) {
        if (!failure_in_procedure) failure_in_procedure = std::current_exception();
    }
}

void window::state::copy_graphic() {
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

void window::state::on_close() {
    // Granted at once: the program has no handler for the question.
    raise(form, event_kind::queryclose);
    DestroyWindow(form);
}

void window::state::on_activate(WPARAM wparam) {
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

// ---- the keyboard ----

void window::state::move_focus(bool backwards) {
    const place next = form::next_tab_stop(*description, place_of(GetFocus()), backwards,
                                           [this](place stop) {
                                               return (GetWindowLongW(controls[stop].window,
                                                                      GWL_STYLE) &
                                                       WS_VISIBLE) != 0;
                                           });
    SetFocus(next == window_itself ? form : controls[next].window);
}

bool window::state::pre_process(const MSG& message) {
    if (!is_ours(message.hwnd)) return false;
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

void window::state::handle(MSG& message) {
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

// ---- the operations of the window layer ----

void window::attach(event_sink& sink) {
    state_->sink = &sink;
}

handle window::form() {
    return handle_of(state_->checked(handle_of(state_->form)));
}

handle window::control(std::string_view name) {
    for (const control_entry& entry : state_->controls)
        if (entry.description->name == name)
            return handle_of(state_->checked(handle_of(entry.window)));
    throw failure(error::no_such_control, {});
}

void window::set_text(handle target, std::string_view text) {
    HWND target_window = state_->checked(target);
    if (!SetWindowTextW(target_window, wide(text).c_str())) throw last_error_failure();
}

std::string window::get_text(handle target) {
    HWND target_window = state_->checked(target);
    const int length = GetWindowTextLengthW(target_window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(target_window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied));
    return narrow(text);
}

void window::show(handle target, bool visible) {
    ShowWindow(state_->checked(target), visible ? SW_SHOW : SW_HIDE);
}

void window::give_focus(handle target) {
    SetFocus(state_->checked(target));
}

namespace {

// A modal box; the focus inside MAINFORM comes back to where it was.
int message_box(window::state& s, HWND owner, std::string_view caption, std::string_view text,
                UINT style) {
    const HWND focus = GetFocus();
    const int result = MessageBoxW(owner, wide(text).c_str(), wide(caption).c_str(), style);
    const DWORD error = result == 0 ? GetLastError() : ERROR_SUCCESS;
    if (s.form != nullptr && IsWindow(s.form) && s.is_ours(focus) && IsWindow(focus))
        SetFocus(focus);
    if (result == 0) throw system_failure(error);
    return result;
}

HWND owner_window(const window::state& s, handle owner) {
    if (owner == 0) return nullptr;
    return GetAncestor(s.checked(owner), GA_ROOT);
}

}  // namespace

answer window::ask(handle owner, std::string_view caption, std::string_view text) {
    const int result = message_box(*state_, owner_window(*state_, owner), caption, text,
                                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1);
    return result == IDYES ? answer::yes : answer::no;
}

void window::tell(handle owner, std::string_view caption, std::string_view text) {
    message_box(*state_, owner_window(*state_, owner), caption, text, MB_OK | MB_ICONEXCLAMATION);
}

void window::show_notice(notice_kind kind, std::string_view caption, std::string_view text) {
    if (!form_exists()) {
        show_notice_without_window(kind, caption, text);
        return;
    }
    message_box(*state_, state_->form, caption, text, notice_style(kind));
}

void window::process_pending() {
    MSG message{};
    while (form_exists() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            DestroyWindow(state_->form);
            return;
        }
        state_->handle(message);
    }
}

void window::process_one() {
    if (!form_exists()) return;
    MSG message{};
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) throw last_error_failure();
    if (got == 0) {
        // Nobody in the program posts WM_QUIT; a session that ends takes the window with it.
        DestroyWindow(state_->form);
        return;
    }
    state_->handle(message);
}

bool window::form_exists() {
    return state_->form != nullptr && IsWindow(state_->form);
}

void show_notice_without_window(notice_kind kind, std::string_view caption, std::string_view text) {
    MessageBoxW(nullptr, wide(text).c_str(), wide(caption).c_str(), notice_style(kind));
}

}  // namespace bidloom::platform::win32
