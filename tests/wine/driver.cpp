/*
 * Finds, starts and steers a separate bidloom.exe process for the tests. A running_program copies
 * the built executable into a folder, starts it there and keeps its process handles and main
 * window; later calls look up controls, boxes and focus from those. Input goes through SendInput
 * to whatever has the pointer or the focus, so a window has to be in front before keys are sent.
 * Because the other process handles input in its own time, results are read back with window
 * messages and polled through wait_until rather than checked at once.
 */
#include "tests/wine/driver.hpp"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "form/description/window_description.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/win32/control_ids.hpp"

namespace bidloom::wine_tests {

namespace {

// Empty until set_built_program is called; built_program then works the path out from this
// executable's own location.
fs::path given_program;

// Input needs a moment to pass through the system's queue before the next event.
void input_pause() {
    Sleep(30);
}

void send(INPUT input) {
    SendInput(1, &input, sizeof input);
}

// Absolute mouse input runs from 0 to 65535 across the primary screen, whatever its size. Dividing
// by the size less one maps the last pixel to 65535: on a screen 1024 wide, x = 1023 gives 65535
// and x = 512 gives 32799.
void move_pointer(POINT screen) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>(screen.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1));
    input.mi.dy = static_cast<LONG>(screen.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    send(input);
}

void mouse_button(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    send(input);
}

// GetWindowRect answers in screen coordinates, which is what move_pointer expects, so no
// conversion from client coordinates is needed.
POINT centre_of(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Travels through EnumWindows as its LPARAM: the first two fields are the question, found is the
// answer and stays null when nothing matches.
struct window_search {
    DWORD process;
    const wchar_t* class_name;
    HWND found = nullptr;
};

// Returning FALSE ends the enumeration at the first match. Hidden windows are passed over, so a
// window that exists but is not yet shown counts as absent and callers that poll keep waiting for
// it.
BOOL CALLBACK find_process_window(HWND window, LPARAM search_address) {
    auto& search = *reinterpret_cast<window_search*>(search_address);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t class_name[64] = {};
    GetClassNameW(window, class_name, 64);
    if (process == search.process && std::wstring_view(class_name) == search.class_name &&
        IsWindowVisible(window)) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

HWND find_window(DWORD process, const wchar_t* class_name) {
    window_search search{process, class_name};
    EnumWindows(find_process_window, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

// The cast relies on wchar_t being 16 bits wide, as it is on Windows. The result is a copy, so it
// outlives the local UTF-16 string.
std::wstring wide(std::string_view cp932) {
    const std::u16string text = platform::cp932_to_utf16(cp932);
    return {reinterpret_cast<const wchar_t*>(text.data()), text.size()};
}

std::string narrow(std::wstring_view text) {
    return platform::utf16_to_cp932({reinterpret_cast<const char16_t*>(text.data()), text.size()});
}

// The condition is tried before the clock is looked at, so even a limit of zero gives it one try.
// The time is checked only between tries, and a slow condition can therefore run past the limit.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        Sleep(10);
    }
}

void set_built_program(const fs::path& program) {
    given_program = program;
}

fs::path built_program() {
    if (!given_program.empty()) return given_program;
    wchar_t own[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    // build/<preset>/tests/<driver>.exe beside build/<preset>/bidloom.exe
    return fs::path(own).parent_path().parent_path() / L"bidloom.exe";
}

scratch_folder::scratch_folder(std::wstring_view name) {
    // Process number and tick count set runs side by side, and one test after another, apart even
    // when they pass the same name.
    path = fs::temp_directory_path() /
           (std::wstring(name) + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount()));
    fs::remove_all(path);
    fs::create_directories(path);
}

// The error_code form is used because a destructor must not throw; a folder that cannot be removed
// is simply left behind.
scratch_folder::~scratch_folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

void click_at(POINT screen, bool double_click) {
    move_pointer(screen);
    input_pause();
    // Both presses of a double click are sent without a pause between them, so that they fall
    // within the system's double-click time. The pause before them lets the pointer arrive first.
    for (int press = 0; press < (double_click ? 2 : 1); ++press) {
        mouse_button(MOUSEEVENTF_LEFTDOWN);
        mouse_button(MOUSEEVENTF_LEFTUP);
    }
    input_pause();
}

void click(HWND control, bool double_click) {
    click_at(centre_of(control), double_click);
}

void right_click(HWND control) {
    move_pointer(centre_of(control));
    input_pause();
    mouse_button(MOUSEEVENTF_RIGHTDOWN);
    mouse_button(MOUSEEVENTF_RIGHTUP);
    input_pause();
}

void key(WORD virtual_key, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtual_key;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    send(input);
    input_pause();
}

void press(WORD virtual_key) {
    key(virtual_key, true);
    key(virtual_key, false);
}

// The modifier is held around the whole press: VK_MENU with VK_F4 sends Alt down, F4 down, F4 up,
// Alt up.
void press_with(WORD modifier, WORD virtual_key) {
    key(modifier, true);
    press(virtual_key);
    key(modifier, false);
}

// Characters go as Unicode input, one down and one up event for each UTF-16 unit, so the keyboard
// layout plays no part and a surrogate pair is sent as two units. A line feed is sent as the Enter
// key instead.
void type(std::wstring_view text) {
    for (wchar_t c : text) {
        if (c == L'\n') {
            press(VK_RETURN);
            continue;
        }
        for (DWORD up : {DWORD(0), DWORD(KEYEVENTF_KEYUP)}) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wScan = c;
            input.ki.dwFlags = KEYEVENTF_UNICODE | up;
            send(input);
        }
    }
    input_pause();
}

void choose_from_window_menu(WORD mnemonic) {
    press_with(VK_MENU, VK_SPACE);
    press(mnemonic);
}

// The timeouts keep a hung program from hanging the test as well. If the length cannot be had, the
// result is a marker text; if only the second message fails, copied stays 0 and the result is
// empty.
std::wstring wide_text_of(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
        return L"(no answer)";
    // One unit more than the length, because WM_GETTEXT counts the terminating null in the buffer
    // size. The text is then cut to what was really copied, since the reported length may be
    // larger.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 5000, &copied);
    text.resize(copied);
    return text;
}

std::string text_of(HWND window) {
    return narrow(wide_text_of(window));
}

// The program's path is quoted here, but the argument is passed on exactly as given, so a caller
// whose file name has blanks adds the quotes itself. The folder is also the working folder,
// against which relative names are resolved.
running_program::running_program(const fs::path& folder, std::wstring_view argument,
                                 std::wstring_view program_name) {
    program_path = folder / program_name;
    fs::copy_file(built_program(), program_path, fs::copy_options::overwrite_existing);
    std::wstring command_line = L"\"" + program_path.wstring() + L"\"";
    if (!argument.empty()) command_line += L" " + std::wstring(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    // CreateProcessW may write into the command line, hence the mutable data() of a local string.
    if (!CreateProcessW(program_path.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, folder.c_str(), &startup, &process_))
        throw std::runtime_error("bidloom.exe did not start");
    // When no window appears in time, form_ stays null and the constructor still returns;
    // wait_started then reports false.
    wait_until([&] {
        form_ = find_window(process_.dwProcessId, platform::win32::mainform_class);
        return form_ != nullptr;
    });
}

// TerminateProcess only asks for the end, so the wait after it matters: while the process lives,
// its executable is in use and the folder holding it cannot be removed.
running_program::~running_program() {
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.hProcess, 99);
        WaitForSingleObject(process_.hProcess, 5000);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

// A control's position in the form description determines its dialog id, so the order of that list
// must match the one the program creates its controls from.
HWND running_program::control(std::string_view name) const {
    const auto& controls = form::mainform.controls;
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[i].name == name) return GetDlgItem(form_, platform::win32::control_id(i));
    throw std::invalid_argument("no control of that name");
}

bool running_program::visible(std::string_view control_name) const {
    return IsWindowVisible(control(control_name)) != 0;
}

// Walks leftwards from the right edge, at half the caption's height, and asks the window what lies
// at each point. The first hit is the box's right edge, so the result is moved 3 pixels inwards: a
// hit at x = 700 gives 697.
POINT close_box_of(HWND form) {
    RECT r{};
    GetWindowRect(form, &r);
    const int row = r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
    for (int x = r.right - 1; x > r.left; --x) {
        DWORD_PTR hit = 0;
        SendMessageTimeoutW(form, WM_NCHITTEST, 0, MAKELPARAM(x, row), SMTO_ABORTIFHUNG, 2000,
                            &hit);
        if (hit == HTCLOSE) return {x - 3, row};
    }
    return {-1, -1};
}

HWND running_program::preview() const {
    return find_window(process_.dwProcessId, platform::win32::preview_class);
}

// GetFocus knows only the calling thread's windows, so the focus is asked of the program's main
// thread.
HWND running_program::focus() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(process_.dwThreadId, &info)) return nullptr;
    return info.hwndFocus;
}

bool running_program::wait_started() const {
    if (form_ == nullptr) return false;
    // Start-up ends with the first schedule update, which fills T_CTDAY.
    return wait_until([&] { return !text("T_CTDAY").empty(); });
}

bool running_program::has_box() const {
    return find_window(process_.dwProcessId, L"#32770") != nullptr;
}

HWND running_program::wait_box(std::chrono::milliseconds limit) const {
    HWND box = nullptr;
    wait_until(
        [&] {
            box = find_window(process_.dwProcessId, L"#32770");
            return box != nullptr;
        },
        limit);
    return box;
}

// Posted, not sent, so the call returns before the box has closed; callers wait for has_box to
// turn false or for the process to end.
void running_program::answer(HWND box, int button) {
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
}

void running_program::bring_to_front() const {
    SetForegroundWindow(form_);
    wait_until([&] { return GetForegroundWindow() == form_; }, 1000ms);
}

// A limit of zero asks whether the process has ended without waiting for it.
std::optional<DWORD> running_program::wait_exit(std::chrono::milliseconds limit) const {
    if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD status = 0;
    GetExitCodeProcess(process_.hProcess, &status);
    return status;
}

std::string box_caption(HWND box) {
    return text_of(box);
}

std::string box_text(HWND box) {
    // The box's message is its longest static text (the icon is a static without text).
    std::string longest;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t class_name[32] = {};
        GetClassNameW(child, class_name, 32);
        // Win32 window class names are not case-sensitive, so the comparison is not either.
        if (_wcsicmp(class_name, L"Static") != 0) continue;
        std::string text = text_of(child);
        if (text.size() > longest.size()) longest = std::move(text);
    }
    return longest;
}

// Another program may hold the clipboard open for a moment, hence the retries. The handle stays
// the clipboard's own and is unlocked, never freed. GlobalSize can exceed what was stored, so the
// bytes may run on past the terminating null.
std::optional<std::string> clipboard_bytes(UINT format) {
    if (!wait_until([] { return OpenClipboard(nullptr) != 0; }, 2000ms)) return std::nullopt;
    std::optional<std::string> bytes;
    if (HANDLE data = GetClipboardData(format)) {
        const auto* start = static_cast<const char*>(GlobalLock(data));
        bytes.emplace(start, GlobalSize(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return bytes;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string file_content(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Through the stream's buffer, not byte by byte: the large files' tests read a hundred
    // mebibytes, which an unoptimised byte loop takes tens of seconds for.
    std::ostringstream content;
    content << in.rdbuf();
    return std::move(content).str();
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before a program is started on it. Binary mode keeps line ends as given.
void write_file(const fs::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace bidloom::wine_tests
