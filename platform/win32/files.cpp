#include "platform/win32/files.hpp"

#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <string>

#include "platform/win32/system_text.hpp"

namespace bidloom::platform::win32 {
namespace {

struct file_handle {
    HANDLE handle;
    explicit file_handle(HANDLE h) : handle(h) {}
    ~file_handle() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    file_handle(const file_handle&) = delete;
    file_handle& operator=(const file_handle&) = delete;
};

// ReadFile and WriteFile take at most 4 GiB at once; smaller steps keep each call short.
constexpr DWORD step_bytes = 1u << 24;

// Another program (a virus scanner, an indexer, an editor saving its copy) may hold the file for
// a moment; as SQLite does, such refusals are tried again a few times with growing pauses.
bool is_transient(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED || error == ERROR_USER_MAPPED_FILE;
}
constexpr int transient_attempts = 10;
constexpr DWORD transient_pause_ms = 25;

template <typename Operation>
bool retrying(Operation&& operation, DWORD& error) {
    for (int attempt = 1;; ++attempt) {
        if (operation()) return true;
        error = GetLastError();
        if (!is_transient(error) || attempt == transient_attempts) return false;
        Sleep(transient_pause_ms * static_cast<DWORD>(attempt));
    }
}

// ReplaceFileW needs absolute names (relative ones fail under Wine).
std::wstring absolute_name(const std::filesystem::path& file) {
    const std::wstring& name = file.native();
    const DWORD needed = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (needed == 0) throw last_error_failure();
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(name.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) throw last_error_failure();
    full.resize(length);
    return full;
}

std::wstring folder_of(const std::wstring& full) {
    const auto last = full.find_last_of(L"\\/");
    return last == std::wstring::npos ? std::wstring(L".") : full.substr(0, last + 1);
}

void write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), step_bytes));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) throw last_error_failure();
        bytes.remove_prefix(written);
    }
}

// Removes the temporary file unless it has taken the target's place.
struct temporary_file {
    std::wstring name;
    bool placed = false;
    ~temporary_file() {
        if (!placed) DeleteFileW(name.c_str());
    }
};

}  // namespace

std::string read_whole_file(const std::filesystem::path& file) {
    file_handle input(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (input.handle == INVALID_HANDLE_VALUE) throw last_error_failure();
    std::string content;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(input.handle, &size) && size.QuadPart > 0)
        content.reserve(static_cast<std::size_t>(size.QuadPart));
    std::string buffer(step_bytes, '\0');
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(input.handle, buffer.data(), step_bytes, &read, nullptr))
            throw last_error_failure();
        if (read == 0) break;
        content.append(buffer.data(), read);
    }
    return content;
}

void replace_whole_file(const std::filesystem::path& file, std::string_view bytes) {
    const std::wstring target = absolute_name(file);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        throw system_failure(ERROR_ACCESS_DENIED);
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw system_failure(ERROR_ACCESS_DENIED);

    temporary_file temporary;
    {
        wchar_t name[MAX_PATH + 1] = {};
        const std::wstring folder = folder_of(target);
        if (GetTempFileNameW(folder.c_str(), L"bdl", 0, name) == 0) throw last_error_failure();
        temporary.name = name;
    }
    {
        file_handle output(CreateFileW(temporary.name.c_str(), GENERIC_WRITE, 0, nullptr,
                                       TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (output.handle == INVALID_HANDLE_VALUE) throw last_error_failure();
        write_all(output.handle, bytes);
        if (!FlushFileBuffers(output.handle)) throw last_error_failure();
    }

    DWORD error = ERROR_SUCCESS;
    const bool done =
        exists
            ? retrying(
                  [&] {
                      return ReplaceFileW(target.c_str(), temporary.name.c_str(), nullptr,
                                          REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
                  },
                  error)
            : retrying(
                  [&] {
                      return MoveFileExW(temporary.name.c_str(), target.c_str(),
                                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
                  },
                  error);
    if (!done) throw system_failure(error);
    temporary.placed = true;
}

bool may_create_files_in(const std::wstring& folder) {
    const std::wstring base =
        folder + L"bdl_probe_" + std::to_wstring(GetCurrentProcessId()) + L"_";
    for (unsigned attempt = 0;; ++attempt) {
        const std::wstring probe = base + std::to_wstring(attempt) + L".tmp";
        HANDLE handle = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
            DeleteFileW(probe.c_str());
            return true;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) return false;
        // A file of that name left by another run: the next name.
        if ((error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) && attempt < 100)
            continue;
        throw system_failure(error);
    }
}

std::wstring local_data_folder() {
    PWSTR found = nullptr;
    const HRESULT result =
        SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &found);
    if (FAILED(result)) {
        CoTaskMemFree(found);
        throw system_failure(HRESULT_FACILITY(result) == FACILITY_WIN32
                                 ? static_cast<DWORD>(HRESULT_CODE(result))
                                 : static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    }
    std::wstring folder(found);
    CoTaskMemFree(found);
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    folder += L"Bidloom\\";
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        throw last_error_failure();
    }
    return folder;
}

}  // namespace bidloom::platform::win32
