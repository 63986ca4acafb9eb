#include "platform/win32/files.hpp"

#include <windows.h>
// After windows.h, which they need.
#include <bcrypt.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <winternl.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/failure.hpp"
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

bool same_letter(wchar_t a, wchar_t b) {
    const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; };
    return lower(a) == lower(b);
}

bool starts_with(std::wstring_view name, std::wstring_view start) {
    return name.size() >= start.size() &&
           std::equal(start.begin(), start.end(), name.begin(), same_letter);
}

// The temporary files' kind: "bdl", one to four hexadecimal digits, ".tmp", as GetTempFileNameW
// names them with the prefix "bdl" (which earlier versions used) and as new_temporary does.
bool is_temporary_name(std::wstring_view name) {
    if (!starts_with(name, L"bdl") || name.size() < 8 || name.size() > 11) return false;
    if (!starts_with(name.substr(name.size() - 4), L".tmp")) return false;
    const std::wstring_view digits = name.substr(3, name.size() - 7);
    return std::all_of(digits.begin(), digits.end(), [](wchar_t c) {
        return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f');
    });
}

// Removes what a killed run left: the temporary files in the folder that can be deleted. A running
// program holds each of its own open without delete sharing while it is in use, so DeleteFileW
// fails on those. Nothing here is reported: the cleanup is no part of writing the new content.
void remove_leftovers(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"bdl*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            is_temporary_name(found.cFileName)) {
            DeleteFileW((folder + found.cFileName).c_str());
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// A new file of the temporary files' kind in the folder, created and opened in one step with only
// reading shared, so that no other run's cleanup can delete it while it is open.
HANDLE new_temporary(const std::wstring& folder, std::wstring& name) {
    constexpr wchar_t hex[] = L"0123456789ABCDEF";
    // Each name once in this run: a backup name, made and given back at once, is not given again
    // to the next file of the pair.
    static std::atomic<DWORD> next{GetTickCount() ^ (GetCurrentProcessId() << 4)};
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const DWORD unique = next++ % 0xFFFF + 1;
        name = folder + L"bdl";
        for (int shift = 12; shift >= 0; shift -= 4) name += hex[(unique >> shift) & 0xF];
        name += L".tmp";
        HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return handle;
        error = GetLastError();
        // Taken by another file, or by one that is being deleted: the next name.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS &&
            error != ERROR_ACCESS_DENIED) {
            break;
        }
    }
    name.clear();
    throw system_failure(error);
}

class staged final : public staged_file {
  public:
    std::wstring target;
    std::wstring temporary;
    // Open without delete sharing while the content waits for its place.
    HANDLE held = INVALID_HANDLE_VALUE;
    bool placed = false;

    ~staged() override {
        release();
        if (!placed && !temporary.empty()) DeleteFileW(temporary.c_str());
    }
    void release() {
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
    }
    void hold() {
        held = CreateFileW(temporary.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
};

// An existing file that is no folder.
bool is_file(const std::wstring& name) {
    const DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A free name for the old file while its new content takes its place, of the temporary files'
// kind: made and given back at once, since ReplaceFileW is not documented to replace a backup.
std::wstring backup_name(const std::wstring& target) {
    std::wstring name;
    CloseHandle(new_temporary(folder_of(target), name));
    DeleteFileW(name.c_str());
    return name;
}

// Puts the staged file in its place, the old one (where there is one) under `backup`. A file that
// another program holds is tried again; the temporary file is held again in each pause, so that
// another run's cleanup never takes it for a leftover.
DWORD place(staged& file, const std::wstring& backup) {
    // A folder made in the file's place since it was staged; ReplaceFileW would move it aside
    // under Wine.
    const DWORD attributes = GetFileAttributesW(file.target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return ERROR_ACCESS_DENIED;
    for (int attempt = 1;; ++attempt) {
        file.release();
        const bool done =
            backup.empty()
                ? MoveFileExW(file.temporary.c_str(), file.target.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0
                : ReplaceFileW(file.target.c_str(), file.temporary.c_str(), backup.c_str(),
                               REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
        if (done) {
            file.placed = true;
            return ERROR_SUCCESS;
        }
        const DWORD error = GetLastError();
        // The old file went to the backup name and the new content stayed where it was: the old
        // one goes back.
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            DWORD ignored = ERROR_SUCCESS;
            retrying([&] { return MoveFileExW(backup.c_str(), file.target.c_str(), 0) != 0; },
                     ignored);
        }
        if (!is_transient(error) || attempt == transient_attempts) return error;
        file.hold();
        Sleep(transient_pause_ms * static_cast<DWORD>(attempt));
    }
}

// The backup of the first file of a pair: where the old file waits until the second is in place.
class old_first_file {
  public:
    explicit old_first_file(const staged& first) : target_(first.target) {
        if (is_file(target_)) {
            name_ = backup_name(target_);
        }
    }
    old_first_file(const old_first_file&) = delete;
    old_first_file& operator=(const old_first_file&) = delete;
    ~old_first_file() {
        release();
        if (!kept_ && !name_.empty()) DeleteFileW(name_.c_str());
    }
    const std::wstring& name() const { return name_; }

    // Held open without delete sharing once the old file is there.
    void hold() {
        if (name_.empty()) return;
        held_ = CreateFileW(name_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    // The first file as it was: the old one in its place, or none where there was none.
    void put_back() {
        release();
        DWORD error = ERROR_SUCCESS;
        if (name_.empty()) {
            retrying([&] { return DeleteFileW(target_.c_str()) != 0; }, error);
            return;
        }
        const bool moved = retrying(
            [&] {
                return MoveFileExW(name_.c_str(), target_.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
            },
            error);
        // Where even that fails, the old content is not thrown away.
        kept_ = !moved;
        if (moved) name_.clear();
    }

  private:
    void release() {
        if (held_ != INVALID_HANDLE_VALUE) CloseHandle(held_);
        held_ = INVALID_HANDLE_VALUE;
    }

    std::wstring target_;
    std::wstring name_;
    HANDLE held_ = INVALID_HANDLE_VALUE;
    bool kept_ = false;
};

// Sixteen hexadecimal digits from the system's random source: names of the program's own that no
// person types and no two runs share.
std::wstring random_digits() {
    unsigned char bytes[8] = {};
    const NTSTATUS status =
        BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status != 0) throw system_failure(RtlNtStatusToDosError(status));
    constexpr wchar_t hex[] = L"0123456789abcdef";
    std::wstring digits;
    for (const unsigned char byte : bytes) {
        digits += hex[byte >> 4];
        digits += hex[byte & 0xF];
    }
    return digits;
}

// A name in the folder (ending with its separator) for a file of the program's own.
std::wstring own_name(const std::wstring& folder) {
    return folder + L"bidloom-" + random_digits() + L".tmp";
}

// A folder's name as the system spells it in full, for comparison: absolute, long names for short
// ones, without the "\\?\" prefix, ending with "\".
std::wstring comparable_folder(std::wstring name) {
    if (name.starts_with(L"\\\\?\\UNC\\")) {
        name = L"\\" + name.substr(7);
    } else if (name.starts_with(L"\\\\?\\")) {
        name = name.substr(4);
    }
    const DWORD needed = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (needed > 0) {
        std::wstring full(needed, L'\0');
        const DWORD length = GetFullPathNameW(name.c_str(), needed, full.data(), nullptr);
        if (length > 0 && length < needed) name = full.substr(0, length);
    }
    const DWORD long_needed = GetLongPathNameW(name.c_str(), nullptr, 0);
    if (long_needed > 0) {
        std::wstring long_name(long_needed, L'\0');
        const DWORD length = GetLongPathNameW(name.c_str(), long_name.data(), long_needed);
        if (length > 0 && length < long_needed) name = long_name.substr(0, length);
    }
    std::replace(name.begin(), name.end(), L'/', L'\\');
    if (name.empty() || name.back() != L'\\') name += L'\\';
    return name;
}

// A file larger than the window takes, with a text of the program's own where the system has none
// for the number (Wine has none).
failure too_large() {
    failure refusal = system_failure(ERROR_FILE_TOO_LARGE);
    // clang-format off
    if (refusal.explanation.empty()) refusal.explanation = "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x91\xE5\x82\xAB\x82\xB7\x82\xAC\x82\xDC\x82\xB7\x81\x42"; // ファイルが大きすぎます。
    // clang-format on
    return refusal;
}

}  // namespace

void write_in_pieces(std::string_view bytes, std::size_t largest_piece,
                     const std::function<std::size_t(std::string_view)>& write) {
    while (!bytes.empty()) {
        const std::size_t written = write(bytes.substr(0, largest_piece));
        // A disk that takes nothing and reports no error would never end the loop.
        if (written == 0) throw system_failure(ERROR_WRITE_FAULT);
        bytes.remove_prefix(std::min(written, bytes.size()));
    }
}

std::string read_file(const std::filesystem::path& file) {
    file_handle input(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (input.handle == INVALID_HANDLE_VALUE) throw last_error_failure();
    // A pipe, the console or another device: no text of a known length, and reading would wait
    // for a writer or never end.
    if (GetFileType(input.handle) != FILE_TYPE_DISK) throw system_failure(ERROR_INVALID_PARAMETER);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(input.handle, &information)) throw last_error_failure();
    // A folder, as opening one without backup semantics refuses it.
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw system_failure(ERROR_ACCESS_DENIED);
    const std::uint64_t size =
        (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
    if (size > largest_file_bytes) throw too_large();
    std::string content;
    content.reserve(static_cast<std::size_t>(size));
    std::string buffer(write_piece_bytes, '\0');
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(input.handle, buffer.data(), static_cast<DWORD>(buffer.size()), &read,
                      nullptr))
            throw last_error_failure();
        if (read == 0) break;
        // A file that grows while it is read is held to the same limit.
        if (content.size() + read > largest_file_bytes) throw too_large();
        content.append(buffer.data(), read);
    }
    return content;
}

std::unique_ptr<staged_file> stage_file(const std::filesystem::path& file, std::string_view bytes) {
    auto result = std::make_unique<staged>();
    result->target = absolute_name(file);
    const DWORD attributes = GetFileAttributesW(result->target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        throw system_failure(ERROR_ACCESS_DENIED);
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw system_failure(ERROR_ACCESS_DENIED);

    const std::wstring folder = folder_of(result->target);
    remove_leftovers(folder);
    result->held = new_temporary(folder, result->temporary);
    write_in_pieces(bytes, write_piece_bytes, [&](std::string_view piece) {
        DWORD written = 0;
        if (!WriteFile(result->held, piece.data(), static_cast<DWORD>(piece.size()), &written,
                       nullptr))
            throw last_error_failure();
        return std::size_t{written};
    });
    if (!FlushFileBuffers(result->held)) throw last_error_failure();
    return result;
}

void replace_pair(staged_file& first_file, staged_file& second_file) {
    auto& first = static_cast<staged&>(first_file);
    auto& second = static_cast<staged&>(second_file);
    std::optional<old_first_file> old;
    std::wstring second_backup;
    try {
        old.emplace(first);
        if (is_file(second.target)) second_backup = backup_name(second.target);
    } catch (const failure& cause) {
        throw pair_failure(cause, false);
    }
    // Both contents are on the disk and the names for the old files are made: between the two
    // replacements below nothing is written, allocated or waited for unless another program holds
    // a file, which is as close as two replacements come to one step (Windows has no replacement
    // of two names at once outside the deprecated transactional NTFS).
    if (const DWORD error = place(first, old->name()); error != ERROR_SUCCESS) {
        if (!second_backup.empty()) DeleteFileW(second_backup.c_str());
        throw pair_failure(system_failure(error), false);
    }
    old->hold();
    const DWORD error = place(second, second_backup);
    if (!second_backup.empty()) DeleteFileW(second_backup.c_str());
    if (error != ERROR_SUCCESS) {
        old->put_back();
        throw pair_failure(system_failure(error), true);
    }
}

void replace_file(const std::filesystem::path& file, std::string_view bytes) {
    const std::unique_ptr<staged_file> new_content = stage_file(file, bytes);
    auto& only = static_cast<staged&>(*new_content);
    std::wstring backup;
    if (is_file(only.target)) backup = backup_name(only.target);
    const DWORD error = place(only, backup);
    if (!backup.empty()) DeleteFileW(backup.c_str());
    if (error != ERROR_SUCCESS) throw system_failure(error);
}

bool may_create_files_in(const std::wstring& folder) {
    for (;;) {
        const std::wstring probe = own_name(folder);
        HANDLE handle = CreateFileW(
            probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
            return true;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ||
            error == ERROR_PATH_NOT_FOUND || error == ERROR_FILENAME_EXCED_RANGE) {
            return false;
        }
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            throw system_failure(error);
    }
}

bool is_installed_copy(const std::wstring& program_folder) {
    const std::wstring folder = comparable_folder(program_folder);
    for (const KNOWNFOLDERID* id :
         {&FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86, &FOLDERID_ProgramFilesX64}) {
        PWSTR found = nullptr;
        const HRESULT result = SHGetKnownFolderPath(*id, KF_FLAG_DEFAULT, nullptr, &found);
        std::wstring installed;
        if (SUCCEEDED(result) && found != nullptr) installed = comparable_folder(found);
        CoTaskMemFree(found);
        if (!installed.empty() && folder.size() >= installed.size() &&
            CompareStringOrdinal(folder.c_str(), static_cast<int>(installed.size()),
                                 installed.c_str(), static_cast<int>(installed.size()),
                                 TRUE) == CSTR_EQUAL) {
            return true;
        }
    }
    return false;
}

std::wstring user_data_folder() {
    PWSTR found = nullptr;
    const HRESULT result =
        SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &found);
    if (FAILED(result) || found == nullptr) {
        CoTaskMemFree(found);
        throw system_failure(HRESULT_FACILITY(result) == FACILITY_WIN32
                                 ? static_cast<DWORD>(HRESULT_CODE(result))
                                 : static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    }
    std::wstring folder(found);
    CoTaskMemFree(found);
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder + L"Bidloom\\";
}

void make_folder(const std::wstring& folder) {
    std::wstring wanted = folder;
    while (wanted.size() > 1 && (wanted.back() == L'\\' || wanted.back() == L'/'))
        wanted.pop_back();
    if (CreateDirectoryW(wanted.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return;
    if (GetLastError() != ERROR_PATH_NOT_FOUND) throw last_error_failure();
    const auto parent = wanted.find_last_of(L"\\/");
    if (parent == std::wstring::npos || parent == 0) throw system_failure(ERROR_PATH_NOT_FOUND);
    make_folder(wanted.substr(0, parent));
    if (!CreateDirectoryW(wanted.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        throw last_error_failure();
    }
}

}  // namespace bidloom::platform::win32
