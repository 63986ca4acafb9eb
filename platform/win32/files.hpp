#pragma once
// Files by name with the wide-character calls: the same operations, under the same names, as
// platform/posix/files.hpp.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/services.hpp"

namespace bidloom::platform::win32 {

// The largest file that read_file reads: what the Windows edit box takes in seconds.
// Measured under Wine on one core, a listing of 80-byte lines: 1 MiB in 0.4 s, 8 MiB in 3.0 s,
// 16 MiB in 6.0 s, 32 MiB in 12 s, 64 MiB in 27 s; Execute puts the HTML into the box once more.
inline constexpr std::uintmax_t largest_file_bytes = std::uintmax_t{16} << 20;

// The whole content of an existing regular file, opened read-only while others may read and write
// it. A pipe or a device (GetFileType) is refused with ERROR_INVALID_PARAMETER, a folder with
// ERROR_ACCESS_DENIED and a file larger than largest_file_bytes with ERROR_FILE_TOO_LARGE, before a
// byte is read.
std::string read_file(const std::filesystem::path& file);

// stage_file of the services. A `file` that is a symbolic link stays one: the file it names (found
// by GetFinalPathNameByHandleW) takes the new content, in that file's folder. The bytes go into a
// new file "bidloom-" and sixteen random hexadecimal digits ".tmp" in that folder, flushed, open
// until it takes the file's place and marked for deletion with its handle (FileDispositionInfo)
// until then, so that a killed run leaves nothing and nothing is ever removed by its name. A
// read-only target or a folder is refused as ERROR_ACCESS_DENIED before anything is written.
std::unique_ptr<staged_file> stage_file(const std::filesystem::path& file, std::string_view bytes);

// replace_pair of the services, the first file first: the old file, opened so that others may go on
// reading it, lends its attributes and permissions to the new content and is moved aside by its
// handle, marked for deletion with it; the new content is renamed into its place by its own handle
// and its deletion called off. The old first file waits so until the second file is in place, and
// is put back should the second fail. Throws pair_failure with the system's number.
void replace_pair(staged_file& first, staged_file& second);

// One file alone, by the same steps: a reader sees the old content or the new one.
void replace_file(const std::filesystem::path& file, std::string_view bytes);

// WriteFile takes at most 4 GiB at once and some writers of a file less than 2 GiB; the pieces
// stay far below either and keep each call short.
inline constexpr std::size_t write_piece_bytes = std::size_t{1} << 24;

// Writes all the bytes by `write` in pieces of at most `largest_piece` bytes; `write` answers how
// many of its piece it took (fewer is taken as a short write, the rest follows) or throws. A write
// that takes nothing fails with ERROR_WRITE_FAULT rather than trying forever.
void write_in_pieces(std::string_view bytes, std::size_t largest_piece,
                     const std::function<std::size_t(std::string_view)>& write);

// is_installed_copy of the services: the folder lies in "Program Files" (FOLDERID_ProgramFiles and
// its x86 and x64 siblings), however its name is spelt (case, short names, the "\\?\" prefix, a
// link, another drive letter), or in a folder of that name on any drive ("D:\Program Files\").
bool is_installed_copy(const std::wstring& program_folder);

// may_create_files_in of the services: a file "bidloom-" and sixteen random hexadecimal digits
// ".tmp", created delete-on-close and closed at once, so that not even a killed run leaves it.
// False where the system refuses with ERROR_ACCESS_DENIED or ERROR_WRITE_PROTECT, or cannot reach
// the folder (ERROR_PATH_NOT_FOUND, ERROR_FILENAME_EXCED_RANGE: a name too long for a system
// without long paths); any other failure throws platform::failure.
bool may_create_files_in(const std::wstring& folder);

// The user's own data folder for the program, %LOCALAPPDATA%\Bidloom\ (FOLDERID_LocalAppData),
// whether or not it exists. Throws platform::failure where the system knows no such folder.
std::wstring user_data_folder();

// make_folder of the services: the folder made with those above it that are missing. Throws
// platform::failure.
void make_folder(const std::wstring& folder);

}  // namespace bidloom::platform::win32
