/*
 * Answers the program's requests for files, folders, the date and code page 932 text by passing
 * each to the posix layer or the code page converter and returning the result as it comes. Nothing
 * is kept between calls, and nothing is caught, so an exception from below reaches the caller.
 */
#include "platform/qt/services.hpp"

#include <cerrno>

#include "platform/codepage/codepage.hpp"
#include "platform/posix/files.hpp"
#include "platform/posix/process.hpp"
#include "platform/posix/system_error.hpp"

namespace bidloom::platform::qt {

std::string services::program_text(std::u16string_view text) {
    return platform::utf16_to_cp932(text);
}

std::string services::path_text(const std::filesystem::path& path) {
    return platform::path_to_cp932(path);
}

std::filesystem::path services::own_path() {
    return posix::own_path();
}

local_date services::today() {
    return posix::today();
}

std::string services::read_file(const std::filesystem::path& file) {
    return posix::read_file(file);
}

std::unique_ptr<staged_file> services::stage_file(const std::filesystem::path& file,
                                                  std::string_view bytes) {
    return posix::stage_file(file, bytes);
}

void services::replace_pair(staged_file& first, staged_file& second) {
    posix::replace_pair(first, second);
}

bool services::is_installed_copy(const std::filesystem::path::string_type& program_folder) {
    return posix::is_installed_copy(program_folder);
}

bool services::may_create_files_in(const std::filesystem::path::string_type& folder) {
    return posix::may_create_files_in(folder);
}

std::filesystem::path services::user_data_folder() {
    // An empty path would turn a file name joined to it into one relative to the current folder,
    // so ENOENT is reported in its place.
    std::filesystem::path folder = posix::user_data_folder();
    // No home folder to hold it.
    if (folder.empty()) posix::fail(ENOENT);
    return folder;
}

void services::make_folder(const std::filesystem::path& folder) {
    posix::make_folder(folder);
}

}  // namespace bidloom::platform::qt
