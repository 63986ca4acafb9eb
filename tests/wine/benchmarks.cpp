// Timings of bidloom.exe under Wine, against what the platform itself takes for the same work:
//  - start-up until the window is shown, against the smallest window program;
//  - Execute on a 1 MiB listing, against an edit control of the same kind and font setting and
//    giving back that much text in this process.
// Not a test: it prints the figures (medians of several runs).
//   bidloom_wine_benchmarks.exe [runs]

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "form/description/captions.hpp"
#include "form/description/window_description.hpp"
#include "tests/wine/driver.hpp"

namespace {

using namespace bidloom::wine_tests;
using clock_type = std::chrono::steady_clock;

double milliseconds_since(clock_type::time_point start) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct window_of_process {
    DWORD process;
    HWND found = nullptr;
};

BOOL CALLBACK note_visible_window(HWND window, LPARAM search_address) {
    auto& search = *reinterpret_cast<window_of_process*>(search_address);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == search.process && IsWindowVisible(window) && GetParent(window) == nullptr) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

// From CreateProcess to a visible top-level window of the new process; the process is then closed.
double time_to_window(const fs::path& program) {
    std::wstring command_line = L"\"" + program.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const auto start = clock_type::now();
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        program.parent_path().c_str(), &startup, &process))
        return -1;
    window_of_process search{process.dwProcessId};
    wait_until(
        [&] {
            EnumWindows(note_visible_window, reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
        },
        std::chrono::milliseconds(20000));
    const double elapsed = milliseconds_since(start);
    if (search.found != nullptr) PostMessageW(search.found, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return search.found != nullptr ? elapsed : -1;
}

// About 1 MiB of listing text in code page 932, lines of marks and Japanese words.
std::string mebibyte_listing() {
    const std::string line = narrow(
        L"\xFF3B\x8D64\x672C\x65E5\x9650\x308A\xFF3D\x306E\x7279\x4FA1\x3067\x3059\x3002\xFF03"
        L"\x9001\x6599\x7121\x6599\xFF03\x3067\x304A\x5C4A\x3051\x3057\x307E\x3059\x3002 ABC "
        L"123\r\n");
    std::string text;
    while (text.size() + line.size() <= (1u << 20)) text += line;
    return text;
}

std::string with_line_terminators(const std::string& text) {
    std::string html;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        html += text.substr(at, end - at);
        html += "<BR>\r\n";
        at = end + 2;
    }
    return html;
}

// The edit control's own work for the same texts: set the HTML, get it back, and get the plain
// text, in an edit box of ED_FORM's styles and font setting in this process.
double edit_control_set_and_get(const std::wstring& plain, const std::wstring& html) {
    const auto& description = bidloom::form::mainform.controls[0];
    HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 520, 260, nullptr, nullptr,
                                  nullptr, nullptr);
    HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL | WS_HSCROLL |
                                    ES_AUTOHSCROLL | ES_WANTRETURN,
                                description.x, description.y, description.width, description.height,
                                parent, nullptr, nullptr, nullptr);
    HDC screen = GetDC(nullptr);
    const int height = bidloom::form::font_pixel_height(
        description.font.points, GetDeviceCaps(screen, VERTRES), GetDeviceCaps(screen, VERTSIZE));
    ReleaseDC(nullptr, screen);
    HFONT font = CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, L"IPAGothic");
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetWindowTextW(edit, plain.c_str());
    std::wstring back(std::max(plain.size(), html.size()) + 1, L'\0');

    const auto start = clock_type::now();
    GetWindowTextW(edit, back.data(), static_cast<int>(back.size()));
    SetWindowTextW(edit, html.c_str());
    GetWindowTextW(edit, back.data(), static_cast<int>(back.size()));
    const double elapsed = milliseconds_since(start);
    DestroyWindow(parent);
    DeleteObject(font);
    return elapsed;
}

std::string title_with(std::string_view suffix) {
    return std::string(bidloom::form::title_base) + std::string(suffix);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 7;
    scratch_folder folder(L"bidloom-benchmarks");
    const fs::path built = built_program();
    const fs::path bidloom_copy = folder.path / L"bidloom.exe";
    const fs::path empty_copy = folder.path / L"empty_window.exe";
    fs::copy_file(built, bidloom_copy);
    fs::copy_file(built.parent_path() / L"tests" / L"empty_window.exe", empty_copy);

    std::vector<double> empty_times, bidloom_times;
    time_to_window(empty_copy);  // the first start of a session pays for Wine's own start
    for (int run = 0; run < runs; ++run) {
        empty_times.push_back(time_to_window(empty_copy));
        bidloom_times.push_back(time_to_window(bidloom_copy));
    }
    const double empty_startup = median(empty_times), bidloom_startup = median(bidloom_times);
    std::printf("start-up to the window shown (median of %d):\n", runs);
    std::printf("  empty Win32 window program  %8.1f ms\n", empty_startup);
    std::printf("  bidloom.exe                 %8.1f ms  (%.2fx)\n", bidloom_startup,
                bidloom_startup / empty_startup);

    const std::string plain = mebibyte_listing();
    const std::string html = with_line_terminators(plain);
    const fs::path listing = folder.path / L"listing.txt";
    write_file(listing, plain);

    std::vector<double> execute_times, reference_times;
    {
        running_program bidloom(folder.path, listing.wstring());
        if (!bidloom.wait_started()) {
            std::fprintf(stderr, "bidloom.exe did not start\n");
            return 1;
        }
        bidloom.bring_to_front();
        const std::string text_title = title_with(bidloom::form::text_mode_suffix);
        const std::string html_title = title_with(bidloom::form::html_mode_suffix);
        for (int run = 0; run < runs; ++run) {
            const auto start = clock_type::now();
            PostMessageW(bidloom.control("BT_1"), BM_CLICK, 0, 0);
            wait_until([&] { return bidloom.title() == html_title; },
                       std::chrono::milliseconds(60000));
            execute_times.push_back(milliseconds_since(start));
            if (run == 0 && bidloom.text("ED_FORM").size() != html.size()) {
                std::fprintf(stderr, "Execute gave %zu bytes, not %zu\n",
                             bidloom.text("ED_FORM").size(), html.size());
                return 1;
            }
            PostMessageW(bidloom.control("BT_2"), BM_CLICK, 0, 0);  // back to TEXT
            wait_until([&] { return bidloom.title() == text_title; },
                       std::chrono::milliseconds(60000));
        }
        PostMessageW(bidloom.form(), WM_CLOSE, 0, 0);
        bidloom.wait_exit();
    }
    for (int run = 0; run < runs; ++run)
        reference_times.push_back(edit_control_set_and_get(wide(plain), wide(html)));
    const double execute = median(execute_times), reference = median(reference_times);
    std::printf("Execute on %zu bytes (median of %d):\n", plain.size(), runs);
    std::printf("  edit control get + set + get %8.1f ms\n", reference);
    std::printf("  bidloom.exe Execute         %8.1f ms  (%.2fx)\n", execute, execute / reference);
    return 0;
}
