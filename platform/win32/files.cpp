#include "platform/win32/files.hpp"

#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <bcrypt.h>
#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>
#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// An absolute name for a file given by any name.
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
    // A folder that exists, by the name the system gives it at the end of every link, junction
    // and drive of another letter for it (subst, or under Wine the Z: drive over the others).
    const file_handle opened(
        CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (opened.handle != INVALID_HANDLE_VALUE) {
        std::wstring resolved(MAX_PATH, L'\0');
        DWORD length = GetFinalPathNameByHandleW(
            opened.handle, resolved.data(), static_cast<DWORD>(resolved.size()), VOLUME_NAME_DOS);
        if (length >= resolved.size()) {
            resolved.resize(length + 1);
            length =
                GetFinalPathNameByHandleW(opened.handle, resolved.data(),
                                          static_cast<DWORD>(resolved.size()), VOLUME_NAME_DOS);
        }
        if (length > 0 && length < resolved.size()) {
            resolved.resize(length);
            if (resolved.starts_with(L"\\\\?\\UNC\\")) {
                name = L"\\" + resolved.substr(7);
            } else if (resolved.starts_with(L"\\\\?\\")) {
                name = resolved.substr(4);
            } else {
                name = resolved;
            }
        }
    }
    std::replace(name.begin(), name.end(), L'/', L'\\');
    if (name.empty() || name.back() != L'\\') name += L'\\';
    return name;
}

// The name of a file for the system's own calls (FILE_RENAME_INFO): "\??\" and the absolute name.
std::wstring nt_name(const std::wstring& full) {
    if (full.starts_with(L"\\\\?\\")) return L"\\??\\" + full.substr(4);
    if (full.starts_with(L"\\\\")) return L"\\??\\UNC\\" + full.substr(2);
    return L"\\??\\" + full;
}

// Renames the open file (opened with DELETE access) to `full`, an absolute name in its folder.
bool rename_open_file(HANDLE file, const std::wstring& full) {
    const std::wstring name = nt_name(full);
    const std::size_t bytes =
        offsetof(FILE_RENAME_INFO, FileName) + (name.size() + 1) * sizeof(wchar_t);
    std::string buffer(std::max(bytes, sizeof(FILE_RENAME_INFO)), '\0');
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), info->FileName);
    return SetFileInformationByHandle(file, FileRenameInfo, info,
                                      static_cast<DWORD>(buffer.size())) != 0;
}

// A file whose delete disposition is set is deleted when its last handle closes, also when the
// process that holds it is killed.
bool set_deleted(HANDLE file, bool deleted) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleted ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

// Moves the open file out of the way, under a name of the program's own in its folder: that name,
// or none where it cannot be moved.
std::wstring move_to_own_name(HANDLE file, const std::wstring& folder) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring name = own_name(folder);
        if (rename_open_file(file, name)) return name;
        if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    return {};
}

// Moves the open file out of the way, to be deleted with its handle.
bool set_aside(HANDLE file, const std::wstring& folder) {
    return !move_to_own_name(file, folder).empty() && set_deleted(file, true);
}

// The file at the end of the name's chain of symbolic links, where the name is one and its file
// exists; otherwise the name itself.
std::wstring final_name(const std::wstring& full) {
    const file_handle file(
        CreateFileW(full.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (file.handle == INVALID_HANDLE_VALUE) return full;
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(file.handle, name.data(), static_cast<DWORD>(name.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return full;
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(length + 1);
    }
}

class staged final : public staged_file {
  public:
    // The file whose place the new content takes, and its folder (ending with "\").
    std::wstring target;
    std::wstring folder;
    // The new content under a name of the program's own, open from its creation until it is in its
    // place; until then its delete disposition is set, so that it goes with the handle.
    HANDLE held = INVALID_HANDLE_VALUE;
    std::wstring temporary;
    // Where the file system refuses the disposition, the file is removed by its name instead,
    // which nobody else can have taken: the handle shares no deletion.
    bool by_name = false;
    bool placed = false;

    ~staged() override {
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        if (!placed && by_name) DeleteFileW(temporary.c_str());
    }
};

// The access list of a security descriptor, or of an open file, in the system's text for it
// (inherited entries and protection included); empty where there is none to read.
std::wstring access_list_in(PSECURITY_DESCRIPTOR descriptor) {
    wchar_t* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        return {};
    }
    std::wstring list(text);
    LocalFree(text);
    return list;
}

std::wstring access_list_of(HANDLE file) {
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list,
                        nullptr, &descriptor) != ERROR_SUCCESS) {
        return {};
    }
    std::wstring text = access_list_in(descriptor);
    LocalFree(descriptor);
    return text;
}

// The old content of a file while its new content takes the file's place: moved aside by its
// handle (which lets others go on reading it) to a name of the program's own, put back should the
// pair fail, and deleted with the handle only once the pair is in place. Until then it is no file
// to be deleted, so a run killed between the steps leaves the old content under that name rather
// than neither content: the system deletes a file whose deletion is pending with the killed
// process, and the new content is such a file until it is in its place.
class old_file {
  public:
    old_file() = default;
    old_file(const old_file&) = delete;
    old_file& operator=(const old_file&) = delete;
    ~old_file() {
        if (held_ != INVALID_HANDLE_VALUE) CloseHandle(held_);
    }

    // Opens the file at `target` where there is one; the system's error where it cannot be opened
    // for moving (another program holds it without sharing its deletion).
    DWORD open(const std::wstring& target) {
        DWORD error = ERROR_SUCCESS;
        const bool opened = retrying(
            [&] {
                held_ = CreateFileW(target.c_str(), DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
                return held_ != INVALID_HANDLE_VALUE;
            },
            error);
        if (opened || error == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
        return error;
    }
    bool exists() const { return held_ != INVALID_HANDLE_VALUE; }

    // The new content takes the old file's attributes and permissions, as a replacement keeps
    // them; where the system refuses, it keeps those that the folder gives a new file.
    void lend_attributes(HANDLE replacement) const {
        FILE_BASIC_INFO basic{};
        if (GetFileInformationByHandleEx(held_, FileBasicInfo, &basic, sizeof basic)) {
            FILE_BASIC_INFO kept{};
            kept.FileAttributes = basic.FileAttributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
            SetFileInformationByHandle(replacement, FileBasicInfo, &kept, sizeof kept);
        }
        PACL list = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (GetSecurityInfo(held_, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            &list, nullptr, &descriptor) == ERROR_SUCCESS) {
            // Most often the new file has from its folder the very list that the old one had, and
            // is left as it is. Otherwise it gets the old list written as it is, its inherited
            // entries and protection included, as a backup puts one back. (Wine keeps a file's
            // access as its Unix permissions, and makes a file that SetSecurityInfo is given any
            // list rwxrwxr-x; the list written as it is keeps a private file private there too.)
            if (access_list_of(replacement) != access_list_in(descriptor)) {
                SECURITY_DESCRIPTOR_CONTROL control = 0;
                DWORD revision = 0;
                GetSecurityDescriptorControl(descriptor, &control, &revision);
                constexpr SECURITY_DESCRIPTOR_CONTROL inheritance =
                    SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED;
                SECURITY_DESCRIPTOR kept{};
                if (InitializeSecurityDescriptor(&kept, SECURITY_DESCRIPTOR_REVISION) &&
                    SetSecurityDescriptorDacl(&kept, list != nullptr, list, FALSE) &&
                    SetSecurityDescriptorControl(&kept, inheritance, control & inheritance)) {
                    SetKernelObjectSecurity(replacement, DACL_SECURITY_INFORMATION, &kept);
                }
            }
            LocalFree(descriptor);
        }
    }

    DWORD move_aside(const std::wstring& folder) {
        DWORD error = ERROR_SUCCESS;
        const bool moved = retrying(
            [&] {
                aside_ = move_to_own_name(held_, folder);
                return !aside_.empty();
            },
            error);
        return moved ? ERROR_SUCCESS : error;
    }

    // The old file in its place again.
    bool put_back(const std::wstring& target) {
        if (aside_.empty()) return true;
        DWORD ignored = ERROR_SUCCESS;
        if (!retrying([&] { return rename_open_file(held_, target); }, ignored)) return false;
        aside_.clear();
        return true;
    }

    // The new content is in its place: the old one goes with its handle, or, where the file
    // system has no deletion by the handle, by the name of the program's own that it was given.
    void discard() {
        if (aside_.empty() || set_deleted(held_, true)) return;
        CloseHandle(held_);
        held_ = INVALID_HANDLE_VALUE;
        DeleteFileW(aside_.c_str());
    }

  private:
    HANDLE held_ = INVALID_HANDLE_VALUE;
    // The name of the program's own that the old file has while it is aside; empty otherwise.
    std::wstring aside_;
};

// The staged file, once in its place, out of the way again: to be deleted with its handle, or back
// under its first name, by which it is removed where the system has no deletion with the handle.
bool take_back(staged& file) {
    const bool taken = file.by_name ? rename_open_file(file.held, file.temporary)
                                    : set_aside(file.held, file.folder);
    if (taken) file.placed = false;
    return taken;
}

// Puts the staged file in its place, the old file (where there is one) moved aside into `old`
// first. A file that another program holds is tried again. The new content's deletion is called
// off once it is in its place.
DWORD place(staged& file, old_file& old) {
    // A folder made in the file's place since it was staged.
    const DWORD attributes = GetFileAttributesW(file.target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return ERROR_ACCESS_DENIED;
    if (const DWORD error = old.open(file.target); error != ERROR_SUCCESS) return error;
    if (old.exists()) {
        old.lend_attributes(file.held);
        if (const DWORD error = old.move_aside(file.folder); error != ERROR_SUCCESS) return error;
    }
    DWORD error = ERROR_SUCCESS;
    bool moved = rename_open_file(file.held, file.target);
    if (!moved) {
        // Another program in the way for a moment, or a system that renames no file whose
        // deletion is pending: the deletion is called off for the tries that follow, and set again
        // should they fail.
        const bool called_off = !file.by_name && set_deleted(file.held, false);
        moved = retrying([&] { return rename_open_file(file.held, file.target); }, error);
        if (!moved && called_off) set_deleted(file.held, true);
    }
    if (moved && (file.by_name || set_deleted(file.held, false))) {
        file.placed = true;
        return ERROR_SUCCESS;
    }
    if (moved) {
        // In its place, but to be deleted with its handle: out of the way again.
        error = GetLastError();
        file.placed = true;
        take_back(file);
    }
    if (old.exists()) old.put_back(file.target);
    return error;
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
    // A symbolic link stays: the file it names takes the new content, in that file's folder.
    result->target = final_name(absolute_name(file));
    const DWORD attributes = GetFileAttributesW(result->target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    // A name that the system finds but cannot tell the attributes of is no file that a content
    // can take the place of: under Wine a FIFO or a device of the system underneath (a link to
    // /dev/null among them), which the system answers with ERROR_INVALID_PARAMETER, as the loader
    // refuses to read one. Opened, a FIFO could keep the program waiting for a writer.
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND)
        throw last_error_failure();
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        throw system_failure(ERROR_ACCESS_DENIED);
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw system_failure(ERROR_ACCESS_DENIED);
    result->folder = folder_of(result->target);

    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && result->held == INVALID_HANDLE_VALUE; ++attempt) {
        result->temporary = own_name(result->folder);
        result->held =
            CreateFileW(result->temporary.c_str(), GENERIC_WRITE | DELETE | WRITE_DAC,
                        FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (result->held == INVALID_HANDLE_VALUE) {
            error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
        }
    }
    if (result->held == INVALID_HANDLE_VALUE) throw system_failure(error);
    // Gone with its handle until it is in its place, so that a killed run leaves nothing.
    result->by_name = !set_deleted(result->held, true);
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
    // Both contents are on the disk: between the two replacements below nothing is written,
    // allocated or waited for unless another program holds a file, which is as close as two
    // replacements come to one step (Windows has no replacement of two names at once outside the
    // deprecated transactional NTFS).
    old_file old_first;
    if (const DWORD error = place(first, old_first); error != ERROR_SUCCESS) {
        throw pair_failure(system_failure(error), false);
    }
    old_file old_second;
    if (const DWORD error = place(second, old_second); error != ERROR_SUCCESS) {
        // The first file as it was: the new one out of the way, the old one back in its place.
        if (take_back(first) && old_first.exists()) old_first.put_back(first.target);
        throw pair_failure(system_failure(error), true);
    }
    old_first.discard();
    old_second.discard();
}

void replace_file(const std::filesystem::path& file, std::string_view bytes) {
    const std::unique_ptr<staged_file> new_content = stage_file(file, bytes);
    old_file old;
    if (const DWORD error = place(static_cast<staged&>(*new_content), old); error != ERROR_SUCCESS)
        throw system_failure(error);
    old.discard();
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
    const auto same = [](std::wstring_view a, std::wstring_view b) {
        return a.size() == b.size() &&
               CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                    static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
    };
    // The names of the folders for programs, which installers give such a folder on any drive
    // (D:\Program Files\ for programs installed there), and the system's own, by whatever name.
    std::vector<std::wstring> names = {L"Program Files", L"Program Files (x86)"};
    for (const KNOWNFOLDERID* id :
         {&FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86, &FOLDERID_ProgramFilesX64}) {
        PWSTR found = nullptr;
        const HRESULT result = SHGetKnownFolderPath(*id, KF_FLAG_DEFAULT, nullptr, &found);
        std::wstring installed;
        if (SUCCEEDED(result) && found != nullptr) installed = comparable_folder(found);
        CoTaskMemFree(found);
        if (installed.empty()) continue;
        if (folder.size() >= installed.size() &&
            same(std::wstring_view(folder).substr(0, installed.size()), installed)) {
            return true;
        }
        const std::wstring_view name = std::wstring_view(installed).substr(
            0, installed.size() - 1);  // without the separator at the end
        names.emplace_back(name.substr(name.find_last_of(L'\\') + 1));
    }
    for (std::size_t start = 0; start < folder.size();) {
        const std::size_t end = folder.find(L'\\', start);
        const std::wstring_view part =
            std::wstring_view(folder).substr(start, end == std::wstring::npos ? end : end - start);
        for (const std::wstring& name : names) {
            if (same(part, name)) return true;
        }
        if (end == std::wstring::npos) break;
        start = end + 1;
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
