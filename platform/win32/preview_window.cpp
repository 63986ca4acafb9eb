// The preview window: a top-level window of its own class, owned by MAINFORM, that shows the
// listing's HTML as a browser draws it in a rich edit control, with a check box under it that lays
// the listing out as wide as a phone's browser, the line of what it leaves out and the warnings.
// It raises no events; it follows the box and the title by a message that it posts to itself, so
// that it reads them once the program's handler that changed them has returned. A drawing that
// took long puts the next one off by three times as long, so that keys typed faster than the
// preview can draw are drawn together; and a drawing replaces only the blocks that changed.

#include "platform/win32/preview_window.hpp"

#include <richedit.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "form/description/captions.hpp"
#include "platform/win32/control_ids.hpp"
#include "platform/win32/display_scale.hpp"
#include "platform/win32/fonts.hpp"
#include "platform/win32/parts.hpp"
#include "platform/win32/preview_rtf.hpp"
#include "platform/win32/system_text.hpp"

namespace bidloom::platform::win32 {

namespace {

// Asks the preview window to read the box and the title again; and the timer that does so once a
// long drawing's wait is over.
constexpr UINT refresh_message = WM_APP + 1;
constexpr UINT_PTR refresh_timer = 1;
// Asks it to align more of the paragraphs that its drawing left to align, for about this long at
// a time: each one that Wine's rich edit aligns anew costs it a walk over the paragraphs after.
constexpr UINT align_message = WM_APP + 3;
constexpr unsigned long long align_share_ms = 30;

// A browser's margin around the page, and the size the window opens at, at 96 dots an inch; the
// height of the row under the drawing, and the warnings that the list shows before it scrolls.
constexpr int paper_margin = 8;
constexpr SIZE opening_size = {480, 360};
constexpr int row_height = 24;
constexpr int warnings_shown = 4;
// A drawing that takes longer than this puts the next one off by three times as long as it took,
// so that keys typed faster than the preview draws leave the program two thirds of its time.
constexpr unsigned long long long_drawing_ms = 8;
constexpr unsigned long long drawing_wait_factor = 3;
// A control holding more characters than this is not emptied for a drawing anew but replaced.
constexpr long fresh_view_length = 4096;

constexpr COLORREF paper = RGB(255, 255, 255);

// The rich edit's styles. Its scroll bar stays, disabled where the text fits, so that the width
// the tables are fitted to does not change with the length of the text.
constexpr DWORD view_style = WS_CHILD | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
                             ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_DISABLENOSCROLL;

// The control's own limit is 32767 characters, far less than a listing may have; and nobody edits
// the text, so no refill needs to be kept for undoing. With a horizontal scroll bar the control
// does not wrap unless told to: its lines wrap at the paper's width, as a browser's do, and only
// what cannot wrap (a wide table) scrolls.
void prepare_view(HWND view) {
    SendMessageW(view, EM_SETTARGETDEVICE, 0, 0);
    SendMessageW(view, EM_SETBKGNDCOLOR, FALSE, paper);
    SendMessageW(view, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    SendMessageW(view, EM_SETUNDOLIMIT, 0, 0);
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

void stream_in(HWND rich_edit, const std::string& rtf, bool selection) {
    stream_source source{&rtf};
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, give_rtf};
    SendMessageW(rich_edit, EM_STREAMIN, SF_RTF | (selection ? SFF_SELECTION : 0),
                 reinterpret_cast<LPARAM>(&stream));
}

// The alignment of the paragraphs that the control does not take from the stream, set after
// streaming what starts at character `from`: one call for the stretch of paragraphs from the k-th
// on that follow each other (in one cell or the next) with the same; the index after it.
std::size_t align_stretch(HWND rich_edit, const std::vector<aligned_paragraph>& paragraphs,
                          std::size_t k, std::size_t from) {
    PARAFORMAT2 format{};
    format.cbSize = sizeof format;
    format.dwMask = PFM_ALIGNMENT;
    std::size_t last = k;
    while (last + 1 < paragraphs.size() && paragraphs[last + 1].align == paragraphs[k].align &&
           paragraphs[last + 1].start == paragraphs[last].end + 1)
        ++last;
    switch (paragraphs[k].align) {
        case text::preview_align::center:
            format.wAlignment = PFA_CENTER;
            break;
        case text::preview_align::right:
            format.wAlignment = PFA_RIGHT;
            break;
        case text::preview_align::justify:
            format.wAlignment = PFA_JUSTIFY;
            break;
        case text::preview_align::left:
            format.wAlignment = PFA_LEFT;
            break;
    }
    CHARRANGE range{static_cast<LONG>(from + paragraphs[k].start),
                    static_cast<LONG>(from + paragraphs[last].end)};
    SendMessageW(rich_edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    SendMessageW(rich_edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
    return last + 1;
}

void align_paragraphs(HWND rich_edit, const std::vector<aligned_paragraph>& paragraphs,
                      std::size_t from) {
    for (std::size_t k = 0; k < paragraphs.size();)
        k = align_stretch(rich_edit, paragraphs, k, from);
}

long text_length(HWND rich_edit) {
    GETTEXTLENGTHEX asked{GTL_NUMCHARS | GTL_PRECISE, 1200};
    return static_cast<long>(
        SendMessageW(rich_edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&asked), 0));
}

rtf_layout layout_for(int dpi, double available) {
    return {dpi, system_dpi(), available};
}

// ---- what stays the same between two documents ----

bool same_blocks(const std::vector<text::preview_block>& a,
                 const std::vector<text::preview_block>& b);

bool same_cell(const text::preview_cell& a, const text::preview_cell& b) {
    return a.header == b.header && a.column_span == b.column_span && a.row_span == b.row_span &&
           a.align == b.align && a.vertical_align == b.vertical_align &&
           a.background == b.background && a.width == b.width && a.height == b.height &&
           a.no_wrap == b.no_wrap && same_blocks(a.blocks, b.blocks);
}

bool same_table(const text::preview_table& a, const text::preview_table& b) {
    if (!(a.align == b.align && a.border == b.border && a.padding == b.padding &&
          a.spacing == b.spacing && a.width == b.width && a.background == b.background &&
          a.border_colour == b.border_colour && a.indent == b.indent &&
          a.space_before == b.space_before && a.space_after == b.space_after &&
          a.rows.size() == b.rows.size() && same_blocks(a.caption, b.caption)))
        return false;
    for (std::size_t r = 0; r < a.rows.size(); ++r) {
        const auto& x = a.rows[r].cells;
        const auto& y = b.rows[r].cells;
        if (x.size() != y.size()) return false;
        for (std::size_t c = 0; c < x.size(); ++c)
            if (!same_cell(x[c], y[c])) return false;
    }
    return true;
}

// The same drawing, whichever lines of the box the blocks came from.
bool same_block(const text::preview_block& a, const text::preview_block& b) {
    if (a.is != b.is) return false;
    switch (a.is) {
        case text::preview_block::kind::paragraph:
            return a.paragraph == b.paragraph;
        case text::preview_block::kind::rule:
            return a.rule == b.rule;
        case text::preview_block::kind::table:
            return a.table.size() == b.table.size() &&
                   (a.table.empty() || same_table(a.table[0], b.table[0]));
    }
    return false;
}

bool same_blocks(const std::vector<text::preview_block>& a,
                 const std::vector<text::preview_block>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (!same_block(a[k], b[k])) return false;
    return true;
}

bool is_table(const text::preview_block& block) {
    return block.is == text::preview_block::kind::table;
}

// The characters of each block in the control: its own, and the empty paragraph that parts it
// from a table before it.
std::vector<std::size_t> lengths_of(const std::vector<text::preview_block>& blocks) {
    std::vector<std::size_t> out;
    out.reserve(blocks.size());
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const bool parted = k > 0 && is_table(blocks[k]) && is_table(blocks[k - 1]);
        out.push_back(drawn_length(blocks[k]) + (parted ? 1 : 0));
    }
    return out;
}

// How many characters the control counts for the blocks: the end of the last paragraph is the
// control's own last one, which it does not count.
std::size_t counted_length(const std::vector<text::preview_block>& blocks,
                           const std::vector<std::size_t>& lengths) {
    std::size_t sum = 0;
    for (const std::size_t length : lengths) sum += length;
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
        if (it->is == text::preview_block::kind::paragraph && it->paragraph.lines.empty()) continue;
        if (!is_table(*it) && sum > 0) --sum;
        break;
    }
    return sum;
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
        case preview_redraw_due_message:
            return layer->preview_refresh_posted || layer->preview_refresh_timed ||
                           layer->preview_aligned < layer->preview_unaligned.size()
                       ? 1
                       : 0;
        case align_message:
            layer->preview_align_posted = false;
            layer->align_preview(align_share_ms);
            return 0;
        case WM_TIMER:
            if (wparam == refresh_timer) {
                KillTimer(window, refresh_timer);
                layer->preview_refresh_timed = false;
                layer->refresh_preview();
            }
            return 0;
        case WM_COMMAND:
            if (LOWORD(wparam) == preview_phone_id && HIWORD(wparam) == BN_CLICKED)
                layer->on_preview_phone_width();
            return 0;
        case WM_CTLCOLORSTATIC:
            // The line of what is left out, on the window's white.
            SetBkColor(reinterpret_cast<HDC>(wparam), paper);
            return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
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

// The automatic colour of the control, in which it draws the page's own text, is the system's
// window text: black on the white paper but where a high-contrast scheme changes it, and then the
// page's text is drawn black all the same.
std::string with_page_colour(std::string rtf) {
    if (GetSysColor(COLOR_WINDOWTEXT) == RGB(0, 0, 0)) return rtf;
    const std::size_t table = rtf.find("{\\colortbl;");
    if (table == std::string::npos) return rtf;
    rtf.insert(table + 11, "\\red0\\green0\\blue0;");
    // Colour N is now N + 1, and the page's own the new colour 1.
    std::string out;
    out.reserve(rtf.size());
    const std::size_t body = rtf.find('\n', table);
    out.append(rtf, 0, body);
    for (std::size_t at = body; at < rtf.size();) {
        const bool word = rtf[at] == '\\' && (at == 0 || rtf[at - 1] != '\\');
        std::size_t digits = at;
        for (const std::string_view name : {"\\cf", "\\highlight", "\\clcbpat", "\\brdrcf"}) {
            if (word && rtf.compare(at, name.size(), name) == 0) {
                digits = at + name.size();
                break;
            }
        }
        if (digits == at || digits >= rtf.size() || rtf[digits] < '0' || rtf[digits] > '9') {
            out += rtf[at++];
            continue;
        }
        std::size_t end = digits;
        while (end < rtf.size() && rtf[end] >= '0' && rtf[end] <= '9') ++end;
        out.append(rtf, at, digits - at);
        out += std::to_string(std::stoul(rtf.substr(digits, end - digits)) + 1);
        at = end;
    }
    return out;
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

void show_preview_document(HWND rich_edit, const text::preview_document& document, int dpi,
                           double available) {
    std::vector<aligned_paragraph> aligned;
    const std::string rtf = with_page_colour(preview_rtf(document.blocks, 0, document.blocks.size(),
                                                         layout_for(dpi, available), &aligned));
    POINT scrolled{};
    SendMessageW(rich_edit, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
    SendMessageW(rich_edit, WM_SETREDRAW, FALSE, 0);
    stream_in(rich_edit, rtf, false);
    align_paragraphs(rich_edit, aligned, 0);
    CHARRANGE none{0, 0};
    SendMessageW(rich_edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&none));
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
        const auto child = [&](const wchar_t* window_class, const wchar_t* caption, DWORD style,
                               int id) {
            HWND made = CreateWindowExW(0, window_class, caption, WS_CHILD | style, 0, 0, 0, 0,
                                        created, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                        instance, nullptr);
            if (made == nullptr) {
                const failure refused = last_error_failure();
                DestroyWindow(created);
                throw refused;
            }
            return made;
        };
        // The rich edit first: it is the window's first child.
        HWND view =
            child(view_class, L"", WS_VISIBLE | (view_style & ~DWORD{WS_CHILD}), preview_view_id);
        HWND phone = child(L"BUTTON", wide(form::phone_width_item).c_str(),
                           WS_VISIBLE | BS_AUTOCHECKBOX, preview_phone_id);
        HWND left_out = child(L"STATIC", L"", SS_RIGHT | SS_NOPREFIX, preview_left_out_id);
        HWND warning_list =
            child(L"LISTBOX", L"", WS_VSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT | LBS_NOSEL,
                  preview_warnings_id);
        preview_window = created;
        preview_view = view;
        preview_phone = phone;
        preview_left_out = left_out;
        preview_warning_list = warning_list;
        preview_dpi = dpi_of(created);
        try {
            preview_font = create_font(form::detail::button_font, preview_dpi);
        } catch (const failure&) {
            preview_font = nullptr;
        }
        for (HWND control : {phone, left_out, warning_list})
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(preview_font), FALSE);
        prepare_view(view);
        on_preview_size();
        refresh_preview();
        ShowWindow(created, SW_SHOWNOACTIVATE);
    } catch (...) {
        // The preview only shows; a preview that cannot be opened (no rich edit, no memory)
        // must not end the program and take the seller's text with it.
    }
}

void window::parts::preview_follows_change() {
    if (preview_window == nullptr || preview_refresh_posted || preview_refresh_timed) return;
    // After a long drawing, the next waits three times as long as it took.
    const unsigned long long since = GetTickCount64() - preview_drawn_at;
    const unsigned long long wait = preview_cost * drawing_wait_factor;
    if (preview_cost > long_drawing_ms && since < wait) {
        if (SetTimer(preview_window, refresh_timer, static_cast<UINT>(wait - since), nullptr) !=
            0) {
            preview_refresh_timed = true;
            return;
        }
    }
    if (PostMessageW(preview_window, refresh_message, 0, 0)) preview_refresh_posted = true;
}

double window::parts::preview_room() const {
    if (SendMessageW(preview_phone, BM_GETCHECK, 0, 0) == BST_CHECKED)
        return phone_width_pixels - 2.0 * paper_margin;
    RECT client{};
    GetClientRect(preview_view, &client);
    const double pixels = client.right - 2.0 * scaled(paper_margin, preview_dpi);
    return std::max(1.0, pixels * described_dpi / preview_dpi);
}

void window::parts::refresh_preview() {
    preview_refresh_posted = false;
    if (preview_view == nullptr || preview_refresh_timed) return;
    const unsigned long long began = GetTickCount64();
    try {
        std::string html;
        if (preview != nullptr) {
            HWND box = edit_box();
            const int length = GetWindowTextLengthW(box);
            std::wstring typed(static_cast<std::size_t>(length) + 1, L'\0');
            typed.resize(static_cast<std::size_t>(GetWindowTextW(box, typed.data(), length + 1)));
            html = preview->preview_html(edit_box_narrow(typed));
        }
        text::preview_document document = text::preview_document_of(html, preview_most_lines);
        // The warnings, and the line of what is left out, where they changed.
        if (document.warnings != preview_shown.warnings) {
            SendMessageW(preview_warning_list, WM_SETREDRAW, FALSE, 0);
            SendMessageW(preview_warning_list, LB_RESETCONTENT, 0, 0);
            for (const text::preview_warning& warning : document.warnings) {
                SendMessageW(
                    preview_warning_list, LB_ADDSTRING, 0,
                    reinterpret_cast<LPARAM>(wide(text::preview_warning_text(warning)).c_str()));
            }
            SendMessageW(preview_warning_list, WM_SETREDRAW, TRUE, 0);
            InvalidateRect(preview_warning_list, nullptr, TRUE);
        }
        const bool relayout = document.warnings.empty() != preview_shown.warnings.empty() ||
                              document.warnings.size() != preview_shown.warnings.size() ||
                              (document.lines_left_out == 0) != (preview_shown.lines_left_out == 0);
        if (document.lines_left_out != preview_shown.lines_left_out) {
            SetWindowTextW(
                preview_left_out,
                document.lines_left_out == 0
                    ? L""
                    : wide(text::preview_left_out_text(document.lines_left_out)).c_str());
        }
        draw_preview(std::move(document), false);
        if (relayout) on_preview_size();
    } catch (...) {
        // A preview that cannot be drawn anew keeps what it showed; the program goes on.
    }
    preview_drawn_at = GetTickCount64();
    preview_cost = preview_drawn_at - began;
}

void window::parts::draw_preview(text::preview_document document, bool anew) {
    // What the last drawing left to align first, since its places change with what is drawn now.
    align_preview(static_cast<unsigned long long>(-1));
    const std::vector<text::preview_block>& before = preview_shown.blocks;
    const std::vector<text::preview_block>& now = document.blocks;
    const double room = preview_room();
    const rtf_layout layout = layout_for(preview_dpi, room);
    POINT scrolled{};
    SendMessageW(preview_view, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
    SendMessageW(preview_view, WM_SETREDRAW, FALSE, 0);
    const std::size_t n = before.size();
    const std::size_t m = now.size();
    std::size_t kept_before = 0;
    while (kept_before < n && kept_before < m && same_block(before[kept_before], now[kept_before]))
        ++kept_before;
    std::size_t kept_after = 0;
    while (kept_after < n - kept_before && kept_after < m - kept_before &&
           same_block(before[n - 1 - kept_after], now[m - 1 - kept_after]))
        ++kept_after;
    // What is replaced in place must have a paragraph, and so must what replaces it: where
    // either has none, the block before is taken in. The paragraph after takes the format of the
    // stream's last, and is given its own back; but a rule's border cannot be given back, so a
    // rule after is taken in, as are blocks that draw nothing.
    const std::vector<std::size_t> lengths_now = lengths_of(now);
    const auto characters = [](const std::vector<std::size_t>& lengths, std::size_t from,
                               std::size_t to) {
        std::size_t sum = 0;
        for (std::size_t k = from; k < to && k < lengths.size(); ++k) sum += lengths[k];
        return sum;
    };
    const bool unchanged = kept_before == n && n == m;
    while (!unchanged && preview_lengths.size() == n && kept_before > 0 &&
           !is_table(now[kept_before - 1]) &&
           (characters(preview_lengths, kept_before, n - kept_after) == 0 ||
            characters(lengths_now, kept_before, m - kept_after) == 0))
        --kept_before;
    const auto format_lost = [&] {
        const text::preview_block& next = now[m - kept_after];
        return lengths_now[m - kept_after] == 0 ||
               (next.is == text::preview_block::kind::rule &&
                !same_line_format(now[m - kept_after - 1], next, layout));
    };
    while (!unchanged && kept_after > 1 && kept_before < m - kept_after &&
           !is_table(now[m - kept_after]) && format_lost())
        --kept_after;
    // Only paragraphs and rules are replaced in place, and not the last one, whose end is the
    // control's own; tables, and a width that the tables must fit anew, draw everything anew.
    bool in_place = !anew && preview_lengths.size() == n && room == preview_width &&
                    kept_after > 0 && !unchanged &&
                    characters(preview_lengths, kept_before, n - kept_after) > 0 &&
                    characters(lengths_now, kept_before, m - kept_after) > 0 && !format_lost();
    for (std::size_t k = kept_before; in_place && k < n - kept_after; ++k)
        in_place = !is_table(before[k]);
    for (std::size_t k = kept_before; in_place && k < m - kept_after; ++k)
        in_place = !is_table(now[k]);
    // Nor where a table follows what is replaced: Wine's rich edit fails (and ends the program)
    // when the end of the paragraph before a table's first row is replaced.
    if (in_place) in_place = !is_table(now[m - kept_after]);
    if (unchanged && n > 0 && room == preview_width && !anew) {
        // Nothing to draw.
    } else if (in_place) {
        std::size_t start = 0;
        for (std::size_t k = 0; k < kept_before; ++k) start += preview_lengths[k];
        std::size_t end = start;
        for (std::size_t k = kept_before; k < n - kept_after; ++k) end += preview_lengths[k];
        PARAFORMAT2 following{};
        following.cbSize = sizeof following;
        const bool give_back =
            !same_line_format(now[m - kept_after - 1], now[m - kept_after], layout);
        if (give_back) {
            CHARRANGE at{static_cast<LONG>(end), static_cast<LONG>(end)};
            SendMessageW(preview_view, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&at));
            SendMessageW(preview_view, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&following));
            following.dwMask &= ~static_cast<DWORD>(PFM_TABLE | PFM_TABLEROWDELIMITER);
        }
        CHARRANGE range{static_cast<LONG>(start), static_cast<LONG>(end)};
        SendMessageW(preview_view, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        std::vector<aligned_paragraph> aligned;
        stream_in(preview_view,
                  with_page_colour(preview_rtf(now, kept_before, m - kept_after, layout, &aligned)),
                  true);
        align_paragraphs(preview_view, aligned, start);
        if (give_back) {
            const auto at =
                static_cast<LONG>(start + characters(lengths_now, kept_before, m - kept_after));
            CHARRANGE next{at, at};
            SendMessageW(preview_view, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&next));
            SendMessageW(preview_view, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&following));
        }
        if (static_cast<std::size_t>(text_length(preview_view)) !=
            counted_length(now, lengths_now)) {
            in_place = false;  // the control made otherwise of it: drawn anew
        } else {
            preview_lengths = lengths_now;
        }
    }
    HWND replaced = nullptr;
    if (!in_place && !(unchanged && n > 0 && room == preview_width && !anew)) {
        // Wine's rich edit takes seconds to empty itself of a few hundred tables, and a fresh
        // control next to nothing: a long text is drawn into a new control, which then takes the
        // place of the one shown.
        if (text_length(preview_view) > fresh_view_length) {
            HWND fresh = new_preview_view();
            if (fresh != nullptr) {
                replaced = preview_view;
                preview_view = fresh;
            }
        }
        std::vector<aligned_paragraph> aligned;
        stream_in(preview_view, with_page_colour(preview_rtf(now, 0, m, layout, &aligned)), false);
        preview_unaligned = std::move(aligned);
        preview_aligned = 0;
        std::vector<std::size_t> lengths = lengths_of(now);
        // Where the control counts otherwise than the blocks say (another rich edit than the one
        // measured), each drawing draws everything.
        if (static_cast<std::size_t>(text_length(preview_view)) == counted_length(now, lengths)) {
            preview_lengths = std::move(lengths);
        } else {
            preview_lengths.clear();
        }
    }
    CHARRANGE none{0, 0};
    SendMessageW(preview_view, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&none));
    SendMessageW(preview_view, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
    SendMessageW(preview_view, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(preview_view, nullptr, TRUE);
    if (replaced != nullptr) {
        const bool focused = GetFocus() == replaced;
        ShowWindow(preview_view, SW_SHOWNA);
        DestroyWindow(replaced);
        if (focused) SetFocus(preview_view);
    }
    preview_width = room;
    preview_shown = std::move(document);
    align_preview(align_share_ms);
}

void window::parts::align_preview(unsigned long long most_ms) {
    if (preview_view == nullptr || preview_aligned >= preview_unaligned.size()) return;
    const unsigned long long began = GetTickCount64();
    POINT scrolled{};
    SendMessageW(preview_view, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
    SendMessageW(preview_view, WM_SETREDRAW, FALSE, 0);
    std::size_t k = preview_aligned;
    while (k < preview_unaligned.size() && GetTickCount64() - began < most_ms)
        k = align_stretch(preview_view, preview_unaligned, k, 0);
    CHARRANGE none{0, 0};
    SendMessageW(preview_view, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&none));
    SendMessageW(preview_view, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
    SendMessageW(preview_view, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(preview_view, nullptr, TRUE);
    preview_aligned = k;
    if (k >= preview_unaligned.size()) {
        preview_unaligned.clear();
        preview_aligned = 0;
    } else if (!preview_align_posted && PostMessageW(preview_window, align_message, 0, 0)) {
        preview_align_posted = true;
    }
}

// An empty rich edit in the place of the one shown, hidden, first among the window's children as
// the one shown is; null where none can be made.
HWND window::parts::new_preview_view() {
    RECT place{};
    GetWindowRect(preview_view, &place);
    MapWindowPoints(nullptr, preview_window, reinterpret_cast<POINT*>(&place), 2);
    RECT paper_area{};
    SendMessageW(preview_view, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&paper_area));
    wchar_t class_name[64] = {};
    GetClassNameW(preview_view, class_name, 64);
    HWND fresh = CreateWindowExW(0, class_name, L"", view_style, place.left, place.top,
                                 place.right - place.left, place.bottom - place.top, preview_window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(preview_view_id)),
                                 instance, nullptr);
    if (fresh == nullptr) return nullptr;
    SetWindowPos(fresh, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    prepare_view(fresh);
    SendMessageW(fresh, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&paper_area));
    SendMessageW(fresh, WM_SETREDRAW, FALSE, 0);
    return fresh;
}

void window::parts::on_preview_size() {
    if (preview_view == nullptr) return;
    RECT client{};
    GetClientRect(preview_window, &client);
    const int row = scaled(row_height, preview_dpi);
    const int gap = scaled(6, preview_dpi);
    const std::size_t warnings = preview_shown.warnings.size();
    int list = 0;
    if (warnings > 0) {
        const auto item =
            static_cast<int>(SendMessageW(preview_warning_list, LB_GETITEMHEIGHT, 0, 0));
        list =
            static_cast<int>(std::min<std::size_t>(warnings, warnings_shown)) * std::max(item, 1) +
            2 * GetSystemMetrics(SM_CYBORDER) + 2;
    }
    const int view_height = std::max(0, static_cast<int>(client.bottom) - row - list);
    MoveWindow(preview_view, 0, 0, client.right, view_height, TRUE);
    const int half = std::max(0, static_cast<int>(client.right) / 2 - gap);
    MoveWindow(preview_phone, gap, view_height, half, row, TRUE);
    MoveWindow(preview_left_out, client.right - half - gap, view_height + scaled(4, preview_dpi),
               half, row - scaled(4, preview_dpi), TRUE);
    ShowWindow(preview_left_out, preview_shown.lines_left_out > 0 ? SW_SHOWNA : SW_HIDE);
    MoveWindow(preview_warning_list, 0, view_height + row, client.right, list, TRUE);
    ShowWindow(preview_warning_list, warnings > 0 ? SW_SHOWNA : SW_HIDE);
    RECT paper_area{};
    GetClientRect(preview_view, &paper_area);
    const int margin = scaled(paper_margin, preview_dpi);
    InflateRect(&paper_area, -margin, -margin);
    if (SendMessageW(preview_phone, BM_GETCHECK, 0, 0) == BST_CHECKED) {
        // As wide as a phone's browser lays the listing out, less the page's margins.
        paper_area.right =
            paper_area.left + scaled(phone_width_pixels - 2 * paper_margin, preview_dpi);
    }
    SendMessageW(preview_view, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&paper_area));
    // Tables fit into the width there is: drawn anew for a new one.
    if (preview_room() != preview_width) {
        text::preview_document shown = std::move(preview_shown);
        preview_shown = {};
        preview_shown.warnings = shown.warnings;
        preview_shown.lines_left_out = shown.lines_left_out;
        draw_preview(std::move(shown), true);
    }
}

void window::parts::on_preview_phone_width() {
    on_preview_size();
}

void window::parts::on_preview_focus() {
    if (preview_view != nullptr) SetFocus(preview_view);
}

void window::parts::on_preview_dpi_changed(int new_dpi, const RECT& suggested) {
    preview_dpi = new_dpi;
    SetWindowPos(preview_window, nullptr, suggested.left, suggested.top,
                 suggested.right - suggested.left, suggested.bottom - suggested.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    HFONT font = nullptr;
    try {
        font = create_font(form::detail::button_font, preview_dpi);
    } catch (const failure&) {
        font = nullptr;
    }
    for (HWND control : {preview_phone, preview_left_out, preview_warning_list})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (preview_font != nullptr) DeleteObject(preview_font);
    preview_font = font;
    on_preview_size();
    text::preview_document shown = std::move(preview_shown);
    preview_shown = {};
    preview_shown.warnings = shown.warnings;
    preview_shown.lines_left_out = shown.lines_left_out;
    draw_preview(std::move(shown), true);
}

void window::parts::on_preview_destroyed() {
    if (preview_refresh_timed) KillTimer(preview_window, refresh_timer);
    preview_window = nullptr;
    preview_view = nullptr;
    preview_phone = nullptr;
    preview_left_out = nullptr;
    preview_warning_list = nullptr;
    if (preview_font != nullptr) DeleteObject(preview_font);
    preview_font = nullptr;
    preview_shown = {};
    preview_lengths.clear();
    preview_width = 0.0;
    preview_refresh_posted = false;
    preview_refresh_timed = false;
    preview_cost = 0;
    preview_unaligned.clear();
    preview_aligned = 0;
    preview_align_posted = false;
}

}  // namespace bidloom::platform::win32
