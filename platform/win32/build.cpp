// MAINFORM built from the window description: its window class, the window with its window-menu
// additions, the controls with their fonts and brushes, and the look that the window paints for
// them.

#include <algorithm>
#include <string>
#include <vector>

#include <objbase.h>

#include "form/description/access.hpp"
#include "platform/win32/control_ids.hpp"
#include "platform/win32/display_scale.hpp"
#include "platform/win32/fonts.hpp"
#include "platform/win32/parts.hpp"
#include "platform/win32/system_text.hpp"

namespace bidloom::platform::win32 {

namespace {

constexpr int icon_resource = 1;

// A fixed frame with a title bar, the window menu and Minimise; WS_CLIPCHILDREN so that the
// window does not paint over its controls.
constexpr DWORD form_style =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD form_extended_style = 0;

// The client area at 96 dots an inch: the described outer size less the frame and title bar that
// the window has at 96.
SIZE described_client_size(const form::window_description& description) {
    const RECT frame = outer_rect({0, 0, 0, 0}, form_style, form_extended_style, described_dpi);
    return {description.width - (frame.right - frame.left),
            description.height - (frame.bottom - frame.top)};
}

DWORD control_style(const form::control_description& control) {
    DWORD style = WS_CHILD | (control.visible_at_start ? WS_VISIBLE : 0) |
                  (control.tab_stop ? WS_TABSTOP : 0);
    switch (control.kind) {
        case form::control_kind::edit_box:
            // No ES_AUTOVSCROLL: the platform's own rules for typed lines apply.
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

}  // namespace

// ---- building the window ----

void build_window(window::parts& s) {
    const form::window_description& description = *s.description;
    s.instance = GetModuleHandleW(nullptr);
    s.form_background = CreateSolidBrush(colour_ref(description.background));

    register_window_class(s.instance, description.background);

    // Hidden until show_window. Made at the described place first, so that it is on the display
    // there, then laid out at that display's scale.
    follow_display_scale_in_this_thread();
    s.form = CreateWindowExW(form_extended_style, mainform_class, wide(description.title).c_str(),
                             form_style, description.x, description.y, description.width,
                             description.height, nullptr, nullptr, s.instance, &s);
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
        AppendMenuW(window_menu, MF_STRING, preview_command,
                    wide(description.preview_item).c_str());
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
        if (control.kind == form::control_kind::command_button)
            take_double_clicks_as_presses(entry.window);
        if (control.kind == form::control_kind::edit_box) {
            take_pastes_as_lines(entry.window);
            // The most the control takes: under the system's default limit (32,767 characters,
            // 30,000 under Wine) a longer paste is cut silently, and a longer loaded listing
            // refuses every key.
            SendMessageW(entry.window, EM_SETLIMITTEXT, 0, 0);
        }
        if (form::access_key(description, index) != 0) take_accessible_requests(entry.window);
        entry.background = CreateSolidBrush(colour_ref(control.background));
        s.controls.push_back(entry);
    }

    const int dpi = dpi_of(s.form);
    try {
        lay_out(s, dpi, {scaled(description.x, dpi), scaled(description.y, dpi)});
    } catch (...) {
        take_down_window(s);
        throw;
    }
    // A screen reader in another process reaches the controls' accessible objects through COM.
    // Where the thread already has COM in another model, the objects still serve this process.
    s.com_initialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

SIZE window::parts::outer_size_at(int new_dpi) const {
    const SIZE client = described_client_size(*description);
    const RECT outer = outer_rect({0, 0, scaled(client.cx, new_dpi), scaled(client.cy, new_dpi)},
                                  form_style, form_extended_style, new_dpi);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

void lay_out(window::parts& s, int dpi, POINT place) {
    // Every font first, so that a refused one leaves the window as it was.
    std::vector<HFONT> fonts;
    fonts.reserve(s.controls.size());
    try {
        for (const control_entry& entry : s.controls)
            fonts.push_back(create_font(entry.description->font, dpi));
    } catch (...) {
        for (HFONT font : fonts) DeleteObject(font);
        throw;
    }

    s.dpi = dpi;
    const SIZE outer = s.outer_size_at(dpi);
    SetWindowPos(s.form, nullptr, place.x, place.y, outer.cx, outer.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    for (std::size_t index = 0; index < s.controls.size(); ++index) {
        control_entry& entry = s.controls[index];
        const form::control_description& control = *entry.description;
        SetWindowPos(entry.window, nullptr, scaled(control.x, dpi), scaled(control.y, dpi),
                     scaled(control.width, dpi), scaled(control.height, dpi),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(entry.window, WM_SETFONT, reinterpret_cast<WPARAM>(fonts[index]), TRUE);
        if (entry.font != nullptr) DeleteObject(entry.font);
        entry.font = fonts[index];
    }
}

void window::parts::on_dpi_changed(int new_dpi, const RECT& suggested) {
    try {
        lay_out(*this, new_dpi, {suggested.left, suggested.top});
    } catch (...) {
        if (!failure_in_procedure) failure_in_procedure = std::current_exception();
    }
}

void take_down_window(window::parts& s) {
    if (s.form != nullptr && IsWindow(s.form)) DestroyWindow(s.form);
    for (control_entry& entry : s.controls) {
        if (entry.font != nullptr) DeleteObject(entry.font);
        if (entry.background != nullptr) DeleteObject(entry.background);
    }
    DeleteObject(s.form_background);
    if (s.com_initialised) CoUninitialize();
    s.com_initialised = false;
}

// ---- the look, painted when the window asks for it ----

LRESULT window::parts::on_control_colour(HDC dc, HWND control) {
    const control_entry* entry = entry_of(control);
    if (entry == nullptr) return reinterpret_cast<LRESULT>(form_background);
    SetTextColor(dc, colour_ref(entry->description->text_colour));
    SetBkColor(dc, colour_ref(entry->description->background));
    return reinterpret_cast<LRESULT>(entry->background);
}

void window::parts::on_draw_button(const DRAWITEMSTRUCT& item) {
    const control_entry* entry = entry_of(item.hwndItem);
    if (entry == nullptr) return;
    HDC dc = item.hDC;
    RECT area = item.rcItem;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    // One pixel at 96 dots an inch.
    const int line = std::max(1, scaled(1, dpi));
    FillRect(dc, &area, entry->background);
    if (entry->description->default_button) {
        // The default button's dark outer frame.
        for (int drawn = 0; drawn < line; ++drawn) {
            FrameRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            InflateRect(&area, -1, -1);
        }
    }
    DrawEdge(dc, &area, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
    if (pressed) OffsetRect(&area, line, line);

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
        InflateRect(&focus, -scaled(4, dpi), -scaled(4, dpi));
        DrawFocusRect(dc, &focus);
    }
}

}  // namespace bidloom::platform::win32
