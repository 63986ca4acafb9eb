#pragma once
// Where Confirm's two files go: the one rule of both platforms, over the questions that the
// services answer.

#include <filesystem>

#include "platform/services.hpp"

namespace bidloom::form {

enum class files_place { program_folder, data_folder };

struct files_folder {
    files_place place;
    // Ends with the platform's separator.
    std::filesystem::path::string_type folder;
};

// The folder of both files: never that of an installed copy; else the program's folder where the
// user may create files there; else the user's own data folder. Asks the system only, makes
// nothing. Throws platform::failure (from the attempt to create a file, or where the user has no
// data folder).
files_folder find_files_folder(platform::services& system,
                               const std::filesystem::path::string_type& program_folder);

// The same folder, the data folder made when the files go there.
std::filesystem::path::string_type output_folder(
    platform::services& system, const std::filesystem::path::string_type& program_folder);

}  // namespace bidloom::form
