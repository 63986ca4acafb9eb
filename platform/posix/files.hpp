#pragma once
// Files by name with POSIX calls.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/services.hpp"

namespace bidloom::platform::posix {

// The largest file that read_file reads: what the Linux program's edit box (Qt's QPlainTextEdit)
// takes in seconds. Measured offscreen on one core, a listing of 80-byte lines: 8 MiB in 0.3 s,
// 64 MiB in 3.4 s, 128 MiB in 7.7 s (1.3 GiB of memory), 256 MiB in about twice that; Execute
// puts the HTML into the box once more in the same time.
inline constexpr std::uintmax_t largest_file_bytes = std::uintmax_t{128} << 20;

// The whole content of an existing regular file, opened read-only without waiting for a writer
// (a FIFO opens at once). A folder is refused with EISDIR, anything else that is no regular file
// (a FIFO, a device, a socket) with EINVAL, and a file larger than largest_file_bytes with EFBIG,
// all before a byte is read. Throws platform::failure with errno.
std::string read_file(const std::filesystem::path& file);

// stage_file of the services. A `file` that is a symbolic link (or a chain of them) stays one: the
// file at its end takes the new content, in that file's own folder, and is made where the link
// dangles. The bytes go into an anonymous file (O_TMPFILE) in that folder, with the permissions of
// the file they replace, and are synced; a killed run leaves nothing, and nothing is ever removed
// by its name alone. Where the file system has no anonymous files, the bytes go into a file of the
// program's own name (".bidloom-" and sixteen random hexadecimal digits), removed on failure only
// while it is still the file the program made. A file that may not be written (read-only,
// immutable) is refused with the system's error before anything is written. Throws
// platform::failure with errno.
std::unique_ptr<staged_file> stage_file(const std::filesystem::path& file, std::string_view bytes);

// replace_pair of the services: each new content given a name of the program's own kind
// (linkat) and renamed over its file, the first first. The old first file is exchanged with the
// new content in one step (renameat2 RENAME_EXCHANGE) and so stays under the new content's name
// until the second file is in place; where the file system has no exchange it is kept under a
// second name (a hard link, or the file itself moved there where there are none). Should the
// second file fail, the old first file is put back, the very file with its permissions. Throws
// pair_failure.
void replace_pair(staged_file& first, staged_file& second);

// One file alone, by the same steps: a reader sees the old file or the new one, never a part.
void replace_file(const std::filesystem::path& file, std::string_view bytes);

// The ways of the file system that the calls above use where the file system has them, all of them
// unless a test turns some off to go the way that a file system without them goes.
struct file_system_ways {
    bool anonymous_files = true;  // O_TMPFILE
    bool exchange = true;         // renameat2 with RENAME_EXCHANGE
    bool hard_links = true;       // link
};
file_system_ways& ways_to_try();

// is_installed_copy of the services: the folder is one of the system's folders for programs
// (/usr/bin, /usr/local/bin, /bin and their sbin and games siblings) or lies in one of a package's
// own (/usr/lib, /usr/libexec and their /usr/local siblings).
bool is_installed_copy(const std::filesystem::path::string_type& program_folder);

// may_create_files_in of the services: an anonymous file (O_TMPFILE) in the folder, or where the
// file system has none a file of the program's own name (".bidloom-" and sixteen random
// hexadecimal digits), removed at once. False on EACCES, EPERM or EROFS; throws platform::failure
// with errno on any other failure. An empty folder is the current one.
bool may_create_files_in(const std::filesystem::path::string_type& folder);

// The user's own data folder for the program, ending with "/": bidloom/ in $XDG_DATA_HOME, or in
// ~/.local/share where that is unset or not absolute; empty when the user has no home folder.
std::filesystem::path user_data_folder();

// make_folder of the services: the missing folders made with mode 0700. Throws platform::failure
// with errno.
void make_folder(const std::filesystem::path& folder);

}  // namespace bidloom::platform::posix
