// The preview window: a top-level window of its own class, owned by MAINFORM, that shows the
// listing's HTML as a browser draws it in a rich edit control. It raises no events; it follows
// the box and the title by a message that it posts to itself, so that it reads them once the
// program's handler that changed them has returned.

#include "platform/win32/preview_window.hpp"

#include <richedit.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "form/description/captions.hpp"
#include "platform/preview_text/preview_text.hpp"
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
constexpr long largest_half_points = 3276;

constexpr COLORREF paper = RGB(255, 255, 255);

// ---- the rich edit control, filled with RTF in one go ----

// The control is filled with RTF rather than formatted run by run: one stream is laid out once,
// where a format for each run lays the text out again each time (over half a second for a
// thousand lines under Wine).

// RTF gives character heights in half points, of the system's dots per inch, which the control
// draws at.
long half_points(double css_pixels, int dpi) {
    const double pixels = css_pixels * dpi / static_cast<double>(described_dpi);
    const double points = pixels * 72.0 / system_dpi();
    return std::min(std::lround(points * 2), largest_half_points);
}

// The text of a run as RTF: each character that is not plain ASCII by its UTF-16 code units, so
// that no text can be taken for RTF's own words.
void append_rtf_text(std::string& rtf, std::u16string_view text) {
    for (const char16_t unit : text) {
        if (unit == u'\\' || unit == u'{' || unit == u'}') {
            rtf += '\\';
            rtf += static_cast<char>(unit);
        } else if (unit >= 0x20 && unit < 0x7F) {
            rtf += static_cast<char>(unit);
        } else {
            // \uN takes a signed 16-bit number; "?" stands for it where it is not understood.
            rtf += "\\u" + std::to_string(static_cast<std::int16_t>(unit)) + '?';
        }
    }
}

// A font name in the font table: code page 932, whose bytes beyond ASCII are written in hex.
void append_rtf_font_name(std::string& rtf, const std::string& cp932) {
    constexpr char hex[] = "0123456789abcdef";
    for (const char c : cp932) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 && c != '\\' && c != '{' && c != '}' && c != ';') {
            rtf += c;
        } else {
            rtf += "\\'";
            rtf += hex[byte >> 4];
            rtf += hex[byte & 0xF];
        }
    }
}

std::string preview_rtf(const std::vector<text::preview_line>& lines, std::size_t drawn, int dpi) {
    static const std::string face = narrow(installed_face(wide(form::pgothic_face)));
    // Colour 1 is the page's own, black; the others in the order the runs first name them.
    std::vector<std::uint32_t> colours{0x000000};
    const auto colour_number = [&](const text::preview_style& style) {
        if (!style.colour) return std::size_t{1};
        const auto found = std::find(colours.begin() + 1, colours.end(), *style.colour);
        if (found != colours.end()) return static_cast<std::size_t>(found - colours.begin()) + 1;
        colours.push_back(*style.colour);
        return colours.size();
    };
    std::string body;
    for (std::size_t line = 0; line < drawn; ++line) {
        if (line > 0) body += "\\par\n";
        for (const text::preview_run& run : lines[line]) {
            body += run.style.bold ? "{\\b" : "{";
            body += "\\cf" + std::to_string(colour_number(run.style));
            body += "\\fs" + std::to_string(half_points(run.style.size, dpi)) + ' ';
            append_rtf_text(body, preview_run_text(run));
            body += '}';
        }
    }

    std::string rtf = "{\\rtf1\\ansi\\ansicpg932\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset128 ";
    append_rtf_font_name(rtf, face);
    rtf += ";}}{\\colortbl;";
    for (const std::uint32_t rgb : colours)
        rtf += "\\red" + std::to_string((rgb >> 16) & 0xFF) + "\\green" +
               std::to_string((rgb >> 8) & 0xFF) + "\\blue" + std::to_string(rgb & 0xFF) + ';';
    rtf += "}\n\\pard\\plain\\f0\\cf1\\fs" + std::to_string(half_points(preview_text_pixels, dpi)) +
           ' ';
    return rtf + body + '}';
}

struct stream_source {
    const std::string* rtf;
    std::size_t given = 0;
};

DWORD CALLBACK give_rtf(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given) {
    auto* source = reinterpret_cast<stream_source*>(cookie);
    const std::size_t count = std::min(source->rtf->size() - source->given,
                                       static_cast<std::size_t>(std::max(wanted, 0L)));
    std::copy_n(source->rtf->data() + source->given, count, buffer);
    source->given += count;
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

LRESULT CALLBACK preview_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    window::parts* layer = parts_of(window, message, lparam);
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
    // The empty line after a last line break is none that a browser draws.
    std::size_t drawn = lines.size();
    if (drawn > 1 && lines.back().empty()) --drawn;
    const std::string rtf = preview_rtf(lines, drawn, dpi);

    POINT scrolled{};
    SendMessageW(rich_edit, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
    SendMessageW(rich_edit, WM_SETREDRAW, FALSE, 0);
    stream_source source{&rtf};
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, give_rtf};
    SendMessageW(rich_edit, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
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
        // The control's own limit is 32767 characters, far less than a listing may have; and
        // nobody edits the text, so no refill needs to be kept for undoing.
        SendMessageW(view, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
        SendMessageW(view, EM_SETUNDOLIMIT, 0, 0);
        on_preview_size();
        refresh_preview();
        ShowWindow(created, SW_SHOWNOACTIVATE);
    } catch (...) {
        // The preview only shows; a preview that cannot be opened (no rich edit, no memory)
        // must not end the program and take the seller's text with it.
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
        preview_shown = text::preview_lines(html);
        show_preview_lines(preview_view, preview_shown, preview_dpi);
    } catch (...) {
        // A preview that cannot be drawn anew keeps what it showed; the program goes on.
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
    show_preview_lines(preview_view, preview_shown, preview_dpi);
}

void window::parts::on_preview_destroyed() {
    preview_window = nullptr;
    preview_view = nullptr;
    preview_shown.clear();
    preview_refresh_posted = false;
}

}  // namespace bidloom::platform::win32
