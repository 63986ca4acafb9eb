// win32_preview_characters [--phone | --width PIXELS] FILE...: what the Win32 preview window draws
// for the listing's HTML in each FILE (code page 932 bytes, as the box holds it in HTML mode), to
// be set beside what a browser draws; under Wine. The preview is opened once by MAINFORM's window
// menu command, drawn anew for each file as it follows a change of the title, and read back from
// its rich edit control through the control's own messages, as a screen reader reads it: the text
// (EM_GETTEXTEX), each character's format (EM_EXSETSEL, EM_GETCHARFORMAT), its paragraph's
// (EM_GETPARAFORMAT) and its line (EM_EXLINEFROMCHAR), and the embedded pictures
// (IRichEditOle). --phone checks the item "スマホ幅"; --width lays the listing out that many CSS
// pixels wide, as a window of that width does.
//
// For each file, a line "# FILE", then one line for each character drawn, in the format of
// tests/browser/drawn.hpp:
//   cell line code colour weight italic underline strike size align
// Cells are read from the control's table marks as Wine's rich edit gives them: a row starts and
// ends with CR LF in a paragraph of the table, a cell ends with a tab. The preview's own empty
// paragraphs of one point (between two tables, ending a cell, in a slot that continues the cell
// above) draw nothing and are no line. Exits 0, 2 for a wrong call or a file that cannot be
// read, 1 when the preview did not open.

#include <ole2.h>
#include <richedit.h>
#include <richole.h>
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "form/description/window_description.hpp"
#include "platform/win32/control_ids.hpp"
#include "platform/win32/display_scale.hpp"
#include "platform/win32/preview_window.hpp"
#include "platform/win32/window.hpp"

namespace {

using namespace bidloom::platform::win32;

// The file's HTML, whatever the box holds.
struct file_source final : bidloom::platform::preview_source {
    std::string html;
    std::string preview_html(std::string_view) override { return html; }
};

// A paragraph of one point: the preview's own, which draws nothing.
constexpr LONG parting_twips = 20;

std::wstring text_of(HWND view) {
    GETTEXTLENGTHEX length_asked{GTL_NUMCHARS | GTL_PRECISE, 1200};
    const auto length = static_cast<std::size_t>(
        SendMessageW(view, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length_asked), 0));
    std::wstring text(length + 1, L'\0');
    GETTEXTEX asked{static_cast<DWORD>(text.size() * sizeof(wchar_t)), GT_DEFAULT, 1200, nullptr,
                    nullptr};
    text.resize(
        static_cast<std::size_t>(SendMessageW(view, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&asked),
                                              reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

// The character positions of the control's embedded objects (pictures): Wine's text gives a blank
// for each, Windows' U+FFFC.
std::set<LONG> objects_of(HWND view) {
    std::set<LONG> out;
    IRichEditOle* ole = nullptr;
    if (!SendMessageW(view, EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(&ole)) ||
        ole == nullptr)
        return out;
    const LONG count = ole->GetObjectCount();
    for (LONG k = 0; k < count; ++k) {
        REOBJECT object{};
        object.cbStruct = sizeof object;
        if (ole->GetObject(k, &object, REO_GETOBJ_NO_INTERFACES) == S_OK) out.insert(object.cp);
    }
    ole->Release();
    return out;
}

struct formats {
    CHARFORMAT2W character{};
    PARAFORMAT2 paragraph{};
};

formats formats_at(HWND view, LONG at) {
    CHARRANGE range{at, at + 1};
    SendMessageW(view, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    formats out;
    out.character.cbSize = sizeof out.character;
    SendMessageW(view, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&out.character));
    out.paragraph.cbSize = sizeof out.paragraph;
    SendMessageW(view, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&out.paragraph));
    return out;
}

char align_letter(WORD alignment) {
    switch (alignment) {
        case PFA_CENTER:
            return 'c';
        case PFA_RIGHT:
            return 'r';
        case PFA_JUSTIFY:
            return 'j';
        default:
            return 'l';
    }
}

struct table_state {
    int number = 0;
    int row = -1;
    int cell = 0;
    bool between_rows = false;  // after a row's end
};

void print_characters(HWND view, int dpi) {
    const std::wstring text = text_of(view);
    const std::set<LONG> objects = objects_of(view);
    const auto length = static_cast<LONG>(text.size());
    std::vector<table_state> tables;
    int table_count = 0;
    struct cell_lines {
        int line = -1;
        LONG control_line = -1;
    };
    std::map<std::string, cell_lines> lines;
    const auto cell_name = [&tables]() {
        std::string out;
        for (const table_state& t : tables) {
            if (t.between_rows) break;
            if (!out.empty()) out += '/';
            char here[48];
            std::snprintf(here, sizeof here, "t%dr%dc%d", t.number, t.row, t.cell);
            out += here;
        }
        return out.empty() ? std::string("-") : out;
    };
    // A new line of the cell where a character stands on another line of the control.
    const auto line_of = [&](const std::string& cell, LONG at) {
        const auto control_line = static_cast<LONG>(SendMessageW(view, EM_EXLINEFROMCHAR, 0, at));
        cell_lines& in = lines[cell];
        if (control_line != in.control_line) {
            ++in.line;
            in.control_line = control_line;
        }
        return in.line;
    };
    std::string out;
    bool paragraph_empty = true;
    for (LONG at = 0; at < length; ++at) {
        const wchar_t unit = text[static_cast<std::size_t>(at)];
        const formats f = formats_at(view, at);
        const bool in_table = (f.paragraph.wEffects & PFE_TABLE) != 0;
        // A table whose row has ended and after which comes no row of it has ended.
        const bool row_mark = in_table && unit == L'\r' && at + 1 < length &&
                              text[static_cast<std::size_t>(at) + 1] == L'\n';
        if (!tables.empty() && tables.back().between_rows &&
            !(row_mark && (f.paragraph.wEffects & PFE_TABLEROWDELIMITER) == 0)) {
            tables.pop_back();
        }
        if (row_mark) {
            if ((f.paragraph.wEffects & PFE_TABLEROWDELIMITER) != 0) {
                if (!tables.empty()) tables.back().between_rows = true;
            } else if (!tables.empty() && tables.back().between_rows) {
                tables.back().between_rows = false;
                ++tables.back().row;
                tables.back().cell = 0;
            } else {
                tables.push_back({table_count++, 0, 0, false});
            }
            paragraph_empty = true;
            ++at;
            continue;
        }
        const std::string cell = cell_name();
        const bool ends = unit == L'\r' || (in_table && unit == L'\t');
        if (ends) {
            // An empty paragraph is a line all the same, but for the preview's own of one point.
            if (paragraph_empty && f.character.yHeight > parting_twips) line_of(cell, at);
            if (unit == L'\t' && !tables.empty()) ++tables.back().cell;
            paragraph_empty = true;
            continue;
        }
        paragraph_empty = false;
        if (unit == L' ' && objects.count(at) == 0) {
            // A blank where the line wraps draws nothing.
            LONG next = at;
            while (next < length && text[static_cast<std::size_t>(next)] == L' ') ++next;
            if (next < length && text[static_cast<std::size_t>(next)] != L'\r' &&
                SendMessageW(view, EM_EXLINEFROMCHAR, 0, next) !=
                    SendMessageW(view, EM_EXLINEFROMCHAR, 0, at)) {
                continue;
            }
        }
        char32_t code = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < length) {
            code = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                   (static_cast<char32_t>(text[static_cast<std::size_t>(at) + 1]) - 0xDC00);
        }
        if (objects.count(at) != 0) code = 0xFFFC;
        const CHARFORMAT2W& c = f.character;
        char colour[8] = "-";
        if ((c.dwEffects & CFE_AUTOCOLOR) == 0) {
            std::snprintf(colour, sizeof colour, "%02X%02X%02X", GetRValue(c.crTextColor),
                          GetGValue(c.crTextColor), GetBValue(c.crTextColor));
        }
        const int weight = (c.dwMask & CFM_WEIGHT) != 0 && c.wWeight != 0
                               ? c.wWeight
                               : ((c.dwEffects & CFE_BOLD) != 0 ? 700 : 400);
        const double pixels = c.yHeight / 20.0 * system_dpi() / 72.0 * described_dpi / dpi;
        char line[256];
        std::snprintf(
            line, sizeof line, "%s %d %X %s %d %d %d %d %g %c\n", cell.c_str(), line_of(cell, at),
            static_cast<unsigned>(code), colour, weight, (c.dwEffects & CFE_ITALIC) != 0 ? 1 : 0,
            (c.dwEffects & CFE_UNDERLINE) != 0 ? 1 : 0, (c.dwEffects & CFE_STRIKEOUT) != 0 ? 1 : 0,
            std::round(pixels * 100) / 100, align_letter(f.paragraph.wAlignment));
        out += line;
        if (code > 0xFFFF) ++at;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

// Pumps the thread's messages until the preview has drawn what it follows.
void wait_drawn(window& layer, HWND preview) {
    for (int tries = 0; tries < 2000; ++tries) {
        layer.process_pending();
        if (SendMessageW(preview, preview_redraw_due_message, 0, 0) == 0) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// The preview's own procedure, under one that lets the window be wider than the screen, as a window
// as wide as the listing's longest line is.
WNDPROC preview_procedure = nullptr;

LRESULT CALLBACK wider_than_the_screen(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const LRESULT result = CallWindowProcW(preview_procedure, window, message, wparam, lparam);
    if (message == WM_GETMINMAXINFO) {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
        limits->ptMaxTrackSize = {1 << 16, 1 << 16};
    }
    return result;
}

std::string windows_path(const char* name) {
    // Wine reaches the Unix file system through drive Z:.
    std::string path = name[0] == '/' ? "Z:" : "";
    path.append(name);
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    bool phone = false;
    int width = 0;
    int first = 1;
    for (; first < argc && argv[first][0] == '-' && argv[first][1] == '-'; ++first) {
        if (std::strcmp(argv[first], "--phone") == 0) {
            phone = true;
        } else if (std::strcmp(argv[first], "--width") == 0 && first + 1 < argc) {
            width = std::atoi(argv[++first]);
        } else {
            first = argc;
        }
    }
    if (first >= argc) {
        std::fputs("usage: win32_preview_characters [--phone | --width PIXELS] FILE...\n", stderr);
        return 2;
    }
    OleInitialize(nullptr);
    file_source source;
    window layer(bidloom::form::mainform);
    layer.attach_preview(source);
    layer.show_window(SW_SHOWNOACTIVATE);
    layer.process_pending();
    HWND form = reinterpret_cast<HWND>(layer.form());
    SendMessageW(form, WM_SYSCOMMAND, preview_command, 0);
    layer.process_pending();
    HWND preview = FindWindowW(preview_class, nullptr);
    if (preview == nullptr) return 1;
    HWND view = GetDlgItem(preview, preview_view_id);
    if (view == nullptr) return 1;
    const int dpi = dpi_of(preview);
    if (phone) {
        SendMessageW(GetDlgItem(preview, preview_phone_id), BM_CLICK, 0, 0);
        layer.process_pending();
    }
    if (width > 0) {
        // As wide as asked: the paper, within the page's margins, that many CSS pixels.
        preview_procedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            preview, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wider_than_the_screen)));
        RECT client{};
        GetClientRect(view, &client);
        RECT outer{};
        GetWindowRect(preview, &outer);
        const int wanted = scaled(width + 16, dpi);
        SetWindowPos(preview, nullptr, 0, 0, outer.right - outer.left + wanted - client.right,
                     outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        layer.process_pending();
        GetClientRect(GetDlgItem(preview, preview_view_id), &client);
        if (client.right != wanted) {
            std::fprintf(stderr,
                         "win32_preview_characters: the preview is %ld pixels wide, not %d\n",
                         static_cast<long>(client.right), wanted);
            return 1;
        }
    }
    for (int file = first; file < argc; ++file) {
        std::ifstream in(windows_path(argv[file]), std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "win32_preview_characters: cannot read %s\n", argv[file]);
            return 2;
        }
        source.html.assign(std::istreambuf_iterator<char>(in), {});
        // A new title, which the preview follows as it follows a change of mode.
        layer.set_text(layer.form(), "file " + std::to_string(file));
        wait_drawn(layer, preview);
        std::printf("# %s\n", argv[file]);
        std::fflush(stdout);
        // A long text is drawn into a new control that takes the old one's place.
        print_characters(GetDlgItem(preview, preview_view_id), dpi);
        std::fflush(stdout);
    }
    return 0;
}
