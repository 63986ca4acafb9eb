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

// Whether a file may be created in the folder (a name ending with its separator): a new file of the
// program's own, made exclusively and removed at once, answers it. False where the system refuses
// with ERROR_ACCESS_DENIED or ERROR_WRITE_PROTECT; any other failure throws platform::failure.
bool may_create_files_in(const std::wstring& folder);

// The user's own data folder for the program, %LOCALAPPDATA%\Bidloom\ (FOLDERID_LocalAppData),
// made when missing. Throws platform::failure when it cannot be found or made.
std::wstring local_data_folder();

}  // namespace bidloom::platform::win32
