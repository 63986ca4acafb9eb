#include "form/output_folder.hpp"

namespace bidloom::form {

files_folder find_files_folder(platform::services& system,
                               const std::filesystem::path::string_type& program_folder) {
    // An installed copy is asked nothing more: root may create files in /usr/bin, and the files
    // would outlive the package there.
    if (!system.is_installed_copy(program_folder) && system.may_create_files_in(program_folder)) {
        return {files_place::program_folder, program_folder};
    }
    std::filesystem::path data = system.user_data_folder();
    // With its separator, as the program folder has one.
    if (!data.empty() && !data.filename().empty()) data /= "";
    return {files_place::data_folder, data.native()};
}

std::filesystem::path::string_type output_folder(
    platform::services& system, const std::filesystem::path::string_type& program_folder) {
    files_folder found = find_files_folder(system, program_folder);
    if (found.place == files_place::data_folder) system.make_folder(found.folder);
    return std::move(found.folder);
}

}  // namespace bidloom::form
