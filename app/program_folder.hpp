#pragma once
// The folder of the program's own file, where the output files go.

#include <filesystem>
#include <optional>

namespace bidloom::app {

// The path up to and including its last separator ("\" or "/" on Windows, "/" elsewhere), searched
// in the system's own characters so that no part of a double-byte character counts. Nothing when
// the path holds no separator.
std::optional<std::filesystem::path::string_type> program_folder_of(
    const std::filesystem::path::string_type& own_path);

}  // namespace bidloom::app
