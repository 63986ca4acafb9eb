#pragma once
// Reading and replacing whole files with the wide-character calls.

#include <filesystem>
#include <string>
#include <string_view>

namespace bidloom::platform::win32 {

// The whole content of an existing file, opened read-only while others may read and write it.
std::string read_whole_file(const std::filesystem::path& file);

// Writes the bytes into a new file beside the target and puts it in the target's place in one step,
// so that a reader sees the old content or the new one. A read-only target is left as it is and
// reported as ERROR_ACCESS_DENIED. Throws platform::failure with the system's number.
void replace_whole_file(const std::filesystem::path& file, std::string_view bytes);

}  // namespace bidloom::platform::win32
