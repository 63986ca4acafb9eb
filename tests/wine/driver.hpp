#pragma once
// Drives a running bidloom.exe from outside, as a user would: real mouse and keyboard input through
// SendInput, window messages to read texts, and the program's message boxes answered by their
// buttons.

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bidloom::wine_tests {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// UTF-16 for a code page 932 text and back.
std::wstring wide(std::string_view cp932);
std::string narrow(std::wstring_view text);

// True once the condition holds, polled until the time limit.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5000ms);

// bidloom.exe as built, found beside the test program or given on its command line.
fs::path built_program();
void set_built_program(const fs::path& program);

// A folder of its own under the temporary folder, removed at the end.
struct scratch_folder {
    fs::path path;
    explicit scratch_folder(std::wstring_view name);
    ~scratch_folder();
};

// Real input, to whatever window lies under the pointer or has the focus.
void click_at(POINT screen, bool double_click = false);
void click(HWND control, bool double_click = false);
void right_click(HWND control);
void key(WORD virtual_key, bool down);
void press(WORD virtual_key);
void press_with(WORD modifier, WORD virtual_key);
void type(std::wstring_view text);
// The window menu of the window with the focus opened with Alt+Space, and its item of that
// mnemonic chosen.
void choose_from_window_menu(WORD mnemonic);

// The close box of a top-level window as the window's own hit test names it, on the title bar's
// row; {-1, -1} where there is none.
POINT close_box_of(HWND window);

// Texts of any process's windows, as code page 932.
std::string text_of(HWND window);
std::wstring wide_text_of(HWND window);

class running_program {
  public:
    // Copies bidloom.exe into `folder` (so that its output files land there) and starts the copy
    // with the argument; waits for its window.
    running_program(const fs::path& folder, std::wstring_view argument = {},
                    std::wstring_view program_name = L"bidloom.exe");
    ~running_program();
    running_program(const running_program&) = delete;
    running_program& operator=(const running_program&) = delete;

    HWND form() const { return form_; }
    HWND control(std::string_view name) const;
    std::string text(std::string_view control_name) const { return text_of(control(control_name)); }
    std::string title() const { return text_of(form_); }
    bool visible(std::string_view control_name) const;
    // The program's preview window, while it is shown.
    HWND preview() const;
    HWND focus() const;

    // Waits until start-up has shown the TEXT-mode title.
    bool wait_started() const;
    // The message box the program shows (a #32770 window of its process), once there is one.
    HWND wait_box(std::chrono::milliseconds limit = 5000ms) const;
    bool has_box() const;
    // Answers a message box with one of its buttons (IDYES, IDNO, IDOK).
    static void answer(HWND box, int button);
    // Brings the window to the front so that input reaches it.
    void bring_to_front() const;

    // The exit status once the process has ended; nothing when it runs on past the limit.
    std::optional<DWORD> wait_exit(std::chrono::milliseconds limit = 10000ms) const;

    fs::path program_path;

  private:
    PROCESS_INFORMATION process_{};
    HWND form_ = nullptr;
};

// The caption and the text of a message box.
std::string box_caption(HWND box);
std::string box_text(HWND box);

// The clipboard's content in one format, every byte of it; nothing when the format is absent.
std::optional<std::string> clipboard_bytes(UINT format);

std::string file_content(const fs::path& file);
void write_file(const fs::path& file, std::string_view bytes);

}  // namespace bidloom::wine_tests
