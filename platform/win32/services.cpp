/*
 * Implements the platform's service interface mostly by forwarding to the free functions of this
 * namespace and the code-page helpers. The object's own state is one hidden window, made in the
 * constructor, lent to each clipboard call and destroyed with the object. own_path does more
 * itself: it looks up the system function at run time and holds the library until the path has
 * been copied out.
 */
#include "platform/win32/services.hpp"

#include <windows.h>

#include "platform/codepage/codepage.hpp"
#include "platform/win32/clipboard.hpp"
#include "platform/win32/files.hpp"
#include "platform/win32/module_path.hpp"
#include "platform/win32/system_text.hpp"

namespace bidloom::platform::win32 {

// The clipboard wants an owner window for its data: a message-only window of the services' own.
struct services::state {
    HWND clipboard_owner = nullptr;
};

services::services() : state_(std::make_unique<state>()) {
    // STATIC is a system window class, so none needs registering. A window can be destroyed only
    // by the thread that created it, so construct and destroy the services on the same thread.
    state_->clipboard_owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                              nullptr, GetModuleHandleW(nullptr), nullptr);
}

services::~services() {
    if (state_->clipboard_owner != nullptr) DestroyWindow(state_->clipboard_owner);
}

std::string services::program_text(std::u16string_view text) {
    return platform::utf16_to_cp932(text);
}

std::string services::path_text(const std::filesystem::path& path) {
    return platform::path_to_cp932(path);
}

std::filesystem::path services::own_path() {
    // Bound at run time by library and function name.
    HMODULE kernel = LoadLibraryW(L"kernel32");
    if (kernel == nullptr) throw last_error_failure();
    auto query = reinterpret_cast<module_file_name_function>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "GetModuleFileNameW")));
    if (query == nullptr) {
        // Saved first, because FreeLibrary may overwrite the thread's last error.
        const DWORD error = GetLastError();
        FreeLibrary(kernel);
        throw system_failure(error);
    }
    // The query pointer is good only while the library is held, so the call comes before
    // FreeLibrary; the string owns its characters.
    std::wstring path = module_path(query);
    FreeLibrary(kernel);
    return path;
}

local_date services::today() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay};
}

clipboard_result services::put_on_clipboard(std::string_view text) {
    return put_text_on_clipboard(state_->clipboard_owner, text);
}

std::string services::read_file(const std::filesystem::path& file) {
    // The qualification matters here and in the forwarders below: a bare read_file would find this
    // member instead of the free function.
    return win32::read_file(file);
}

std::unique_ptr<staged_file> services::stage_file(const std::filesystem::path& file,
                                                  std::string_view bytes) {
    return win32::stage_file(file, bytes);
}

void services::replace_pair(staged_file& first, staged_file& second) {
    win32::replace_pair(first, second);
}

bool services::is_installed_copy(const std::filesystem::path::string_type& program_folder) {
    return win32::is_installed_copy(program_folder);
}

bool services::may_create_files_in(const std::filesystem::path::string_type& folder) {
    return win32::may_create_files_in(folder);
}

std::filesystem::path services::user_data_folder() {
    return win32::user_data_folder();
}

void services::make_folder(const std::filesystem::path& folder) {
    win32::make_folder(folder.native());
}

}  // namespace bidloom::platform::win32
