// The preview window: a top-level window of its own class, owned by MAINFORM, that shows the
// listing's HTML as a browser draws it in a rich edit control. It raises no events; it follows
// the box and the title by a message that it posts to itself, so that it reads them once the
// program's handler that changed them has returned.

#include "platform/win32/preview_window.hpp"

#include <richedit.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "form/captions.hpp"
#include "platform/preview_text.hpp"
#include "platform/win32/control_ids.hpp"
#include "platform/win32/display_scale.hpp"
#include "platform/win32/fonts.hpp"
#include "platform/win32/parts.hpp"
#include "platform/win32/system_text.hpp"

namespace bidloom::platform::win32 {

namespace {

// Asks the preview window to read the box and the title again.
constexpr UINT refresh_message = WM_APP + 1;

// A browser's margin around the page, and the size the window opens at, at 96 dots an inch.
constexpr int paper_margin = 8;
constexpr SIZE opening_size = {480, 360};
// The largest character height that a rich edit control takes: 1638 points.
constexpr double largest_twips = 32760;

constexpr COLORREF paper = RGB(255, 255, 255);
constexpr COLORREF page_text_colour = RGB(0, 0, 0);

// ---- the rich edit control ----

// A twip is a 1440th of an inch at the system's dots per inch, which the control draws at.
LONG height_in_twips(int big, int dpi) {
    const double pixels =
        preview_text_pixels * std::pow(1.2, big) * dpi / static_cast<double>(described_dpi);
    const double twips = pixels * 1440.0 / system_dpi();
    return static_cast<LONG>(std::lround(std::min(twips, largest_twips)));
}

CHARFORMAT2W format_of(const text::preview_style& style, int dpi) {
    static const std::wstring face = installed_face(wide(form::pgothic_face));
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_COLOR | CFM_SIZE |
                    CFM_FACE | CFM_CHARSET | CFM_BACKCOLOR;
    format.dwEffects = (style.bold ? CFE_BOLD : 0) | CFE_AUTOBACKCOLOR;
    format.yHeight = height_in_twips(style.big, dpi);
    if (style.colour) {
        const std::uint32_t rgb = *style.colour;
        format.crTextColor = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    } else {
        format.crTextColor = page_text_colour;
    }
    format.bCharSet = SHIFTJIS_CHARSET;
    face.copy(format.szFaceName, LF_FACESIZE - 1);
    return format;
}

// Plain text in, never RTF: a listing that begins with "{\rtf" is shown as it is.
struct stream_source {
    const std::u16string* text;
    std::size_t bytes_given = 0;
};

DWORD CALLBACK give_text(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given) {
    auto* source = reinterpret_cast<stream_source*>(cookie);
    const std::size_t size = source->text->size() * sizeof(char16_t);
    const std::size_t count =
        std::min(size - source->bytes_given, static_cast<std::size_t>(std::max(wanted, 0L)));
    std::copy_n(reinterpret_cast<const BYTE*>(source->text->data()) + source->bytes_given, count,
                buffer);
    source->bytes_given += count;
    *given = static_cast<LONG>(count);
    return 0;
}

// ---- the window class ----

LRESULT CALLBACK preview_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

void register_preview_class(HINSTANCE instance, HWND owner) {
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = preview_procedure;
    window_class.hInstance = instance;
    // MAINFORM's icons, which its class keeps while the program runs.
    window_class.hIcon = reinterpret_cast<HICON>(GetClassLongPtrW(owner, GCLP_HICON));
    window_class.hIconSm = reinterpret_cast<HICON>(GetClassLongPtrW(owner, GCLP_HICONSM));
    window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    window_class.lpszClassName = preview_class;
    if (RegisterClassExW(&window_class) == 0) throw last_error_failure();
    registered = true;
}

// Beside MAINFORM on its right, moved left as far as needed to stay on MAINFORM's display.
RECT opening_place(HWND owner, int dpi) {
    RECT form{};
    GetWindowRect(owner, &form);
    const int width = scaled(opening_size.cx, dpi), height = scaled(opening_size.cy, dpi);
    int left = form.right + scaled(paper_margin, dpi);
    MONITORINFO display{};
    display.cbSize = sizeof display;
    if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &display) &&
        left + width > display.rcWork.right)
        left = std::max(display.rcWork.left, display.rcWork.right - width);
    return {left, form.top, left + width, form.top + height};
}

// Moved, sized or closed by its frame the preview leaves the focus in MAINFORM's box, where the
// seller types; a click into the text activates it, so that the text can be selected and copied.
LRESULT preview_activation(WORD hit) {
    return hit == HTCLIENT ? MA_ACTIVATE : MA_NOACTIVATE;
}

window::parts* parts_of(HWND window) {
    return reinterpret_cast<window::parts*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK preview_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
        return DefWindowProcW(window, message, wparam, lparam);
    }
    window::parts* layer = parts_of(window);
    if (layer == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
        case refresh_message:
            layer->refresh_preview();
            return 0;
        case WM_SIZE:
            layer->on_preview_size();
            return 0;
        case WM_SETFOCUS:
            layer->on_preview_focus();
            return 0;
        case WM_MOUSEACTIVATE:
            return preview_activation(LOWORD(lparam));
        case WM_DPICHANGED:
            layer->on_preview_dpi_changed(HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
            return 0;
        case WM_DESTROY:
            layer->on_preview_destroyed();
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

const wchar_t* rich_edit_class() {
    // Windows has had Msftedit since XP SP1; Riched20 is the older one, and Wine's own.
    static const wchar_t* const found = []() -> const wchar_t* {
        if (LoadLibraryW(L"Msftedit.dll") != nullptr) return MSFTEDIT_CLASS;
        if (LoadLibraryW(L"Riched20.dll") != nullptr) return RICHEDIT_CLASSW;
        return nullptr;
    }();
    if (found == nullptr) throw last_error_failure();
    return found;
}

void show_preview_lines(HWND rich_edit, const std::vector<text::preview_line>& lines, int dpi) {
    struct styled_range {
        LONG start, end;
        const text::preview_style* style;
    };
    std::u16string shown;
    std::vector<styled_range> styled;
    const text::preview_style page{};
    // The empty line after a last line break is none that a browser draws.
    std::size_t drawn = lines.size();
    if (drawn > 1 && lines.back().empty()) --drawn;
    for (std::size_t line = 0; line < drawn; ++line) {
        if (line > 0) shown += u'\r';
        for (const text::preview_run& run : lines[line]) {
            const auto start = static_cast<LONG>(shown.size());
            shown += preview_run_text(run);
            if (run.style != page && static_cast<LONG>(shown.size()) > start)
                styled.push_back({start, static_cast<LONG>(shown.size()), &run.style});
        }
    }

    POINT scrolled{};
    SendMessageW(rich_edit, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
    SendMessageW(rich_edit, WM_SETREDRAW, FALSE, 0);
    CHARFORMAT2W plain = format_of(page, dpi);
    SendMessageW(rich_edit, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&plain));
    stream_source source{&shown};
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, give_text};
    SendMessageW(rich_edit, EM_STREAMIN, SF_TEXT | SF_UNICODE, reinterpret_cast<LPARAM>(&stream));
    SendMessageW(rich_edit, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&plain));
    for (const styled_range& range : styled) {
        CHARRANGE selection{range.start, range.end};
        SendMessageW(rich_edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection));
        CHARFORMAT2W format = format_of(*range.style, dpi);
        SendMessageW(rich_edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    }
    CHARRANGE start{0, 0};
    SendMessageW(rich_edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&start));
    SendMessageW(rich_edit, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
    SendMessageW(rich_edit, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(rich_edit, nullptr, TRUE);
}

// ---- the preview's part of the layer ----

HWND window::parts::edit_box() const {
    for (const control_entry& entry : controls)
        if (entry.description->kind == form::control_kind::edit_box) return entry.window;
    return nullptr;
}

void window::parts::open_preview() {
    if (preview_window != nullptr) {
        // Brought up where it is, the focus staying in MAINFORM.
        ShowWindow(preview_window, SW_SHOWNOACTIVATE);
        SetWindowPos(preview_window, HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return;
    }
    try {
        register_preview_class(instance, form);
        const wchar_t* view_class = rich_edit_class();
        const RECT place = opening_place(form, dpi);
        HWND created = CreateWindowExW(0, preview_class, wide(description->preview_title).c_str(),
                                       WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, place.left, place.top,
                                       place.right - place.left, place.bottom - place.top, form,
                                       nullptr, instance, this);
        if (created == nullptr) throw last_error_failure();
        HWND view = CreateWindowExW(
            0, view_class, L"",
            WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0,
            0, 0, created, nullptr, instance, nullptr);
        if (view == nullptr) {
            const failure refused = last_error_failure();
            DestroyWindow(created);
            throw refused;
        }
        preview_window = created;
        preview_view = view;
        preview_dpi = dpi_of(created);
        SendMessageW(view, EM_SETBKGNDCOLOR, FALSE, paper);
        // The control's own limit is 32767 characters, far less than a listing may have.
        SendMessageW(view, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
        on_preview_size();
        refresh_preview();
        ShowWindow(created, SW_SHOWNOACTIVATE);
    } catch (...) {
        if (!failure_in_procedure) failure_in_procedure = std::current_exception();
    }
}

void window::parts::preview_follows_change() {
    if (preview_window == nullptr || preview_refresh_posted) return;
    if (PostMessageW(preview_window, refresh_message, 0, 0)) preview_refresh_posted = true;
}

void window::parts::refresh_preview() {
    preview_refresh_posted = false;
    if (preview_view == nullptr) return;
    try {
        std::string html;
        if (preview != nullptr) {
            HWND box = edit_box();
            const int length = GetWindowTextLengthW(box);
            std::wstring typed(static_cast<std::size_t>(length) + 1, L'\0');
            typed.resize(static_cast<std::size_t>(GetWindowTextW(box, typed.data(), length + 1)));
            html = preview->preview_html(edit_box_narrow(typed));
        }
        show_preview_lines(preview_view, text::preview_lines(html), preview_dpi);
    } catch (...) {
        if (!failure_in_procedure) failure_in_procedure = std::current_exception();
    }
}

void window::parts::on_preview_size() {
    if (preview_view == nullptr) return;
    RECT client{};
    GetClientRect(preview_window, &client);
    MoveWindow(preview_view, 0, 0, client.right, client.bottom, TRUE);
    RECT paper_area{};
    GetClientRect(preview_view, &paper_area);
    const int margin = scaled(paper_margin, preview_dpi);
    InflateRect(&paper_area, -margin, -margin);
    SendMessageW(preview_view, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&paper_area));
}

void window::parts::on_preview_focus() {
    if (preview_view != nullptr) SetFocus(preview_view);
}

void window::parts::on_preview_dpi_changed(int new_dpi, const RECT& suggested) {
    preview_dpi = new_dpi;
    SetWindowPos(preview_window, nullptr, suggested.left, suggested.top,
                 suggested.right - suggested.left, suggested.bottom - suggested.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    on_preview_size();
    refresh_preview();
}

void window::parts::on_preview_destroyed() {
    preview_window = nullptr;
    preview_view = nullptr;
    preview_refresh_posted = false;
}

}  // namespace bidloom::platform::win32
