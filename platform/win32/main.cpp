// bidloom.exe: MAINFORM in Win32, then the program.

#include <windows.h>

#include <filesystem>
#include <new>
#include <string>
#include <string_view>

#include "app/run.hpp"
#include "bidloom_version.h"
#include "form/notices.hpp"
#include "form/output_folder.hpp"
#include "form/sites.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/command_line.hpp"
#include "platform/failure.hpp"
#include "platform/win32/services.hpp"
#include "platform/win32/window.hpp"

namespace {

using namespace bidloom;

// The notice for a window that could not be built, before the program's own start-up runs.
int report_failed_window(platform::win32::services& system, const platform::failure& refused,
                         form::site at) {
    std::filesystem::path own_file;
    try {
        own_file = system.own_path();
    } catch (const platform::failure&) {
    }
    platform::win32::show_notice_without_window(
        platform::notice_kind::fatal_error, form::notice_caption(system.path_text(own_file.stem())),
        form::fatal_error_text(form::number_of(at), refused.error_number, refused.explanation));
    return 1;
}

// A text on standard output, or on the console of the program that started it when standard
// output leads nowhere (a window program has no console of its own): as the console's own
// characters on a console, elsewhere (a file, a pipe) in the console's code page, or the ANSI code
// page where there is none.
void print(const std::wstring& text) {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE) {
        if (AttachConsole(ATTACH_PARENT_PROCESS)) output = GetStdHandle(STD_OUTPUT_HANDLE);
    }
    if (output == nullptr || output == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    DWORD console_mode = 0;
    if (GetConsoleMode(output, &console_mode)) {
        WriteConsoleW(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    UINT code_page = GetConsoleOutputCP();
    if (code_page == 0) code_page = GetACP();
    const int length = static_cast<int>(text.size());
    const int needed =
        WideCharToMultiByte(code_page, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(code_page, 0, text.data(), length, bytes.data(), needed, nullptr, nullptr);
    WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// The folder where Confirm writes the two files for this user, by the rule Confirm itself
// follows; what keeps it from having one where it has none.
std::wstring files_folder(platform::win32::services& system) {
    try {
        const std::filesystem::path own_file = system.own_path();
        if (own_file.empty()) return L"(none: the system does not tell where this program is)";
        return form::find_files_folder(system, (own_file.parent_path() / L"").native()).folder;
    } catch (const platform::failure& refused) {
        std::wstring reason = L"(none: error " + std::to_wstring(refused.error_number);
        if (!refused.explanation.empty()) {
            const std::u16string explanation = platform::cp932_to_utf16(refused.explanation);
            reason += L", " + std::wstring(explanation.begin(), explanation.end());
        }
        return reason + L")";
    }
}

// The usage, with the folder where Confirm writes the files as it is for this user.
void print_usage(platform::win32::services& system) {
    print(
        L"Usage: bidloom.exe [FILE]\r\n"
        L"       bidloom.exe --help | --version\r\n"
        L"\r\n"
        L"Bidloom turns an item description, typed as plain text, into HTML for an auction\r\n"
        L"site's listing form. FILE (Shift-JIS, UTF-8 or UTF-16), or the first of the files\r\n"
        L"dropped on bidloom.exe, is loaded into the edit box at start.\r\n"
        L"\r\n"
        L"\u78ba\u8a8d (Confirm) puts the HTML on the clipboard and writes two files, replacing\r\n"
        L"what was there: bdl_text.txt (the text as typed) and bdl_html.txt (the HTML), both\r\n"
        L"Shift-JIS with CR LF line ends, both in one folder. A copy under \"Program Files\"\r\n"
        L"writes them into your own data folder, %LOCALAPPDATA%\\Bidloom\\, made when first\r\n"
        L"needed; a copy elsewhere (the unpacked zip) writes them beside bidloom.exe where you\r\n"
        L"can create files there, and into your data folder otherwise. For you, this program\r\n"
        L"writes them into:\r\n"
        L"  " +
        files_folder(system) + L"\r\n");
}

// The program's name and version.
void print_version() {
    const std::string_view version = BIDLOOM_VERSION;
    print(L"bidloom " + std::wstring(version.begin(), version.end()) + L"\r\n");
}

// Whether the system finds a file (or a folder) of that name; the loader says why it cannot read
// one that it finds.
bool names_a_file(const std::wstring& name) {
    return GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show_state) {
    platform::win32::services system;
    const std::wstring argument = platform::file_name_from_argument(
        platform::argument_after_program_name(GetCommandLineW()), names_a_file);
    // The packages check the version and the folder this way; no listing file has either name.
    if (argument == L"--version") {
        print_version();
        return 0;
    }
    if (argument == L"--help") {
        print_usage(system);
        return 0;
    }
    try {
        platform::win32::window window(form::mainform);
        window.show_window(show_state);
        return app::run(window, system, argument);
    } catch (const platform::failure& refused) {
        return report_failed_window(system, refused, form::site::window_not_built);
    } catch (const std::bad_alloc&) {
        return report_failed_window(system, platform::failure(platform::error::out_of_memory, {}),
                                    form::site::window_out_of_memory);
    }
}
