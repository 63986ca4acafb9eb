// bidloom.exe: MAINFORM in Win32, then the program.

#include <windows.h>

#include <new>
#include <string>

#include "app/run.hpp"
#include "bidloom_version.h"
#include "form/notices.hpp"
#include "form/sites.hpp"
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

// The program's name and version on standard output, or on the console of the program that
// started it when standard output leads nowhere (a window program has no console of its own).
void print_version() {
    const std::string line = std::string("bidloom ") + BIDLOOM_VERSION + "\r\n";
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE) {
        if (AttachConsole(ATTACH_PARENT_PROCESS)) output = GetStdHandle(STD_OUTPUT_HANDLE);
    }
    DWORD written = 0;
    if (output != nullptr && output != INVALID_HANDLE_VALUE)
        WriteFile(output, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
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
    // The packages check the version this way; no listing file has this name.
    if (argument == L"--version") {
        print_version();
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
