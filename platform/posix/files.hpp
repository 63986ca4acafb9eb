#pragma once
// Files by name with POSIX calls.

#include <filesystem>
#include <string>
#include <string_view>

namespace bidloom::platform::posix {

// The whole content of an existing file, opened read-only. Throws platform::failure with errno.
std::string read_file(const std::filesystem::path& file);

// Replaces the file's content by the bytes so that a reader sees the old file or the new one, never
// a part: the bytes go to a new file in the same folder, which is synced and renamed over the old
// one, and the folder is synced. A file that may not be written (read-only, say) is left as it is
// and the refusal reported, as is any other failure; the new file is removed again then.
void replace_file(const std::filesystem::path& file, std::string_view bytes);

// The user's own data folder for the program, ending with "/": bidloom/ in $XDG_DATA_HOME, or in
// ~/.local/share where that is unset or not absolute; empty when the user has no home folder.
std::filesystem::path user_data_folder();

// `program_folder` where a file of the program's own can be created there (and is removed at once);
// `data_folder`, made with its missing parents (mode 0700), where the system refuses with EACCES,
// EPERM or EROFS. Throws platform::failure with errno on any other failure, and when the data
// folder cannot be made.
std::filesystem::path::string_type output_folder(
    const std::filesystem::path::string_type& program_folder,
    const std::filesystem::path& data_folder);

}  // namespace bidloom::platform::posix
