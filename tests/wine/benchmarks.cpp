// Timings of bidloom.exe under Wine, against what the platform itself takes for the same work:
//  - start-up until the window is shown, against the smallest window program;
//  - Execute on a 1 MiB listing, against an edit control of the same kind and font setting and
//    giving back that much text in this process;
//  - with the preview open, the processor time of the bidloom.exe process (Wine's own work in it
//    included) a key typed into the box every 30 ms, beside the same keys with the preview closed;
//    and the preview's opening on a large listing, with the longest time the window did not answer.
// Not a test: it prints the figures (medians of several runs); scripts/bench runs the preview's
// part and reads its lines "figure: NAME = VALUE".
//   bidloom_wine_benchmarks.exe [runs] [--preview]

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "form/description/captions.hpp"
#include "form/description/window_description.hpp"
#include "platform/win32/preview_window.hpp"
#include "tests/wine/driver.hpp"
#include "text/testing/listings.hpp"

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

// The processor time a process of Wine's has had so far, all its threads in user and kernel mode,
// as Linux counts it in /proc (GetProcessTimes under Wine counts only part of another process's
// time). The process is found by its command line, which names the program's path.
class processor_clock {
  public:
    explicit processor_clock(const fs::path& program) {
        const std::string wanted = narrow(program.wstring());
        std::error_code failed;
        for (const auto& entry : fs::directory_iterator(L"Z:\\proc", failed)) {
            const std::wstring name = entry.path().filename().wstring();
            if (name.empty() || name.find_first_not_of(L"0123456789") != std::wstring::npos)
                continue;
            const std::string command_line = file_content(entry.path() / L"cmdline");
            if (command_line.find(wanted) != std::string::npos) {
                stat_ = entry.path() / L"stat";
                break;
            }
        }
    }
    bool found() const { return !stat_.empty(); }

    double ms() const {
        const std::string stat = file_content(stat_);
        // After the name in parentheses: state, then ten fields, then utime and stime in ticks
        // of 1/100 s.
        std::size_t at = stat.rfind(')');
        if (at == std::string::npos) return -1;
        std::vector<std::string> fields;
        for (at += 2; at < stat.size() && fields.size() < 13;) {
            const std::size_t end = std::min(stat.find(' ', at), stat.size());
            fields.push_back(stat.substr(at, end - at));
            at = end + 1;
        }
        if (fields.size() < 13) return -1;
        return (std::stod(fields[11]) + std::stod(fields[12])) * 10.0;
    }

  private:
    fs::path stat_;
};

// True while the preview has a drawing still to do (or does not answer).
bool redraw_due(HWND preview) {
    DWORD_PTR due = 1;
    if (!SendMessageTimeoutW(preview, bidloom::platform::win32::preview_redraw_due_message, 0, 0,
                             SMTO_ABORTIFHUNG, 60000, &due))
        return true;
    return due != 0;
}

// bidloom.exe started on a listing, brought to the front, in HTML mode after Execute if asked.
struct program_on_listing {
    running_program bidloom;
    bool started;

    processor_clock processor;

    program_on_listing(const fs::path& folder, const fs::path& listing, bool html)
        : bidloom(folder, L"\"" + listing.wstring() + L"\""), processor(bidloom.program_path) {
        started = processor.found() && bidloom.wait_started();
        if (!started) return;
        bidloom.bring_to_front();
        if (html) {
            PostMessageW(bidloom.control("BT_1"), BM_CLICK, 0, 0);
            started = wait_until(
                [&] { return bidloom.title() == title_with(bidloom::form::html_mode_suffix); },
                std::chrono::milliseconds(60000));
            bidloom.bring_to_front();
        }
    }
    ~program_on_listing() {
        PostMessageW(bidloom.form(), WM_CLOSE, 0, 0);
        bidloom.wait_exit();
    }
    program_on_listing(const program_on_listing&) = delete;
    program_on_listing& operator=(const program_on_listing&) = delete;

    // As the seller opens it, from the window menu; null when it did not open.
    HWND open_preview() const {
        choose_from_window_menu('P');
        HWND preview = nullptr;
        wait_until([&] { return (preview = bidloom.preview()) != nullptr; },
                   std::chrono::milliseconds(60000));
        if (preview == nullptr) return nullptr;
        wait_until([&] { return !redraw_due(preview); }, std::chrono::milliseconds(60000));
        return preview;
    }

    // The caret at the end of the box's middle line.
    void caret_to_the_middle() const {
        HWND box = bidloom.control("ED_FORM");
        const std::wstring text = wide_text_of(box);
        std::size_t at = text.find(L"\r\n", text.size() / 2);
        if (at == std::wstring::npos) at = text.size();
        SendMessageW(box, EM_SETSEL, at, static_cast<LPARAM>(at));
    }

    // The keys typed, one every 30 ms, and then the wait until the box holds them and the
    // preview has drawn them: the process's processor time a key.
    double processor_ms_a_key(HWND preview, int keys) const {
        HWND box = bidloom.control("ED_FORM");
        const std::size_t length = wide_text_of(box).size();
        Sleep(300);
        const double before = processor.ms();
        for (int k = 0; k < keys; ++k) type(L"a");  // each followed by 30 ms
        wait_until(
            [&] { return wide_text_of(box).size() == length + static_cast<std::size_t>(keys); },
            std::chrono::milliseconds(60000));
        if (preview != nullptr)
            wait_until([&] { return !redraw_due(preview); }, std::chrono::milliseconds(60000));
        return (processor.ms() - before) / keys;
    }
};

// The longest time a window took to answer, asked over and over while the watch lasts.
class answer_watch {
  public:
    explicit answer_watch(HWND window)
        : asker([this, window] {
              while (!done) {
                  const auto start = clock_type::now();
                  DWORD_PTR answer = 0;
                  SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 120000, &answer);
                  longest = std::max(longest.load(), milliseconds_since(start));
                  Sleep(5);
              }
          }) {}
    ~answer_watch() { stop(); }
    answer_watch(const answer_watch&) = delete;
    answer_watch& operator=(const answer_watch&) = delete;

    double stop() {
        done = true;
        if (asker.joinable()) asker.join();
        return longest;
    }

  private:
    std::atomic<bool> done{false};
    std::atomic<double> longest{0};
    std::thread asker;
};

void print_figure(const char* name, double value) {
    std::printf("figure: %s = %.3f\n", name, value);
}

// The keys typed into empty_window.exe's edit box holding the listing: the platform's own work a
// key, the process's processor time a key.
double edit_box_ms_a_key(const fs::path& program, const fs::path& listing, int keys) {
    std::wstring command_line = L"\"" + program.wstring() + L"\" \"" + listing.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        program.parent_path().c_str(), &startup, &process))
        return -1;
    window_of_process search{process.dwProcessId};
    HWND box = nullptr;
    wait_until(
        [&] {
            EnumWindows(note_visible_window, reinterpret_cast<LPARAM>(&search));
            if (search.found != nullptr)
                box = FindWindowExW(search.found, nullptr, L"EDIT", nullptr);
            return box != nullptr;
        },
        std::chrono::milliseconds(20000));
    double per_key = -1;
    const processor_clock processor(program);
    if (box != nullptr && processor.found()) {
        SetForegroundWindow(search.found);
        Sleep(300);
        const std::size_t length = wide_text_of(box).size();
        const double before = processor.ms();
        for (int k = 0; k < keys; ++k) type(L"a");  // each followed by 30 ms
        wait_until(
            [&] { return wide_text_of(box).size() == length + static_cast<std::size_t>(keys); },
            std::chrono::milliseconds(60000));
        per_key = (processor.ms() - before) / keys;
    }
    if (search.found != nullptr) PostMessageW(search.found, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return per_key;
}

int preview_figures(const fs::path& folder, int runs) {
    constexpr int keys = 100;
    const fs::path listing = folder / L"seller-64k.txt";
    write_file(listing, bidloom::testing::seller_listing(64 * 1024));
    std::printf(
        "a key typed every 30 ms into the middle of a 64 KiB listing: processor time of "
        "bidloom.exe a key, %d keys (median of %d)\n",
        keys, runs);
    const fs::path empty_copy = folder / L"empty_window.exe";
    if (!fs::exists(empty_copy))
        fs::copy_file(built_program().parent_path() / L"tests" / L"empty_window.exe", empty_copy);
    std::vector<double> platform_box;
    for (int run = 0; run < runs; ++run)
        platform_box.push_back(edit_box_ms_a_key(empty_copy, listing, keys));
    std::printf("  an edit box of ED_FORM's kind alone %8.2f ms\n", median(platform_box));
    print_figure("key_edit_box_ms", median(platform_box));
    for (const bool html : {false, true}) {
        std::vector<double> closed, open;
        for (int run = 0; run < runs; ++run) {
            program_on_listing at(folder, listing, html);
            if (!at.started) {
                std::fprintf(stderr, "bidloom.exe did not start on the listing\n");
                return 1;
            }
            at.caret_to_the_middle();
            closed.push_back(at.processor_ms_a_key(nullptr, keys));
            HWND preview = at.open_preview();
            if (preview == nullptr) {
                std::fprintf(stderr, "the preview did not open\n");
                return 1;
            }
            at.caret_to_the_middle();
            open.push_back(at.processor_ms_a_key(preview, keys));
        }
        const char* mode = html ? "HTML" : "TEXT";
        std::printf("  %s mode, the preview closed %8.2f ms\n", mode, median(closed));
        std::printf("  %s mode, the preview open   %8.2f ms\n", mode, median(open));
        print_figure(html ? "key_closed_html_ms" : "key_closed_text_ms", median(closed));
        print_figure(html ? "key_open_html_ms" : "key_open_text_ms", median(open));
    }

    const fs::path large = folder / L"seller-8m.txt";
    write_file(large, bidloom::testing::seller_listing(8u << 20));
    std::vector<double> opened, unanswered, processor;
    for (int run = 0; run < std::min(runs, 3); ++run) {
        program_on_listing at(folder, large, true);
        if (!at.started) {
            std::fprintf(stderr, "bidloom.exe did not start on the large listing\n");
            return 1;
        }
        Sleep(300);
        const double before = at.processor.ms();
        answer_watch watch(at.bidloom.form());
        const auto start = clock_type::now();
        if (at.open_preview() == nullptr) {
            std::fprintf(stderr, "the preview did not open on the large listing\n");
            return 1;
        }
        opened.push_back(milliseconds_since(start));
        processor.push_back(at.processor.ms() - before);
        unanswered.push_back(watch.stop());
    }
    std::printf(
        "the preview opened on an 8 MiB listing in HTML mode, until drawn (median of %zu):\n",
        opened.size());
    std::printf("  time                              %8.1f ms\n", median(opened));
    std::printf("  processor time of bidloom.exe     %8.1f ms\n", median(processor));
    std::printf("  longest the window did not answer %8.1f ms\n", median(unanswered));
    print_figure("opened_8m_ms", median(opened));
    print_figure("opened_8m_cpu_ms", median(processor));
    print_figure("opened_8m_unanswered_ms", median(unanswered));
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int runs = 7;
    bool preview_only = false;
    for (int k = 1; k < argc; ++k) {
        if (std::wstring_view(argv[k]) == L"--preview") {
            preview_only = true;
        } else {
            runs = std::max(1, _wtoi(argv[k]));
        }
    }
    scratch_folder folder(L"bidloom-benchmarks");
    if (preview_only) return preview_figures(folder.path, runs);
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
    return preview_figures(folder.path, runs);
}
