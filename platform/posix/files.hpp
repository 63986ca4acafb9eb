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

}  // namespace bidloom::platform::posix
