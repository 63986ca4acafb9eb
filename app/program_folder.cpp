/*
 * Cuts a path behind its last separator.
 */
#include "app/program_folder.hpp"

namespace bidloom::app {

std::optional<std::filesystem::path::string_type> program_folder_of(
    const std::filesystem::path::string_type& own_path) {
#ifdef _WIN32
    const auto last = own_path.find_last_of(L"\\/");
#else
    const auto last = own_path.find_last_of('/');
#endif
    if (last == std::filesystem::path::string_type::npos) return std::nullopt;
    // In /opt/bidloom/bidloom the last separator is at index 12, so 13 characters remain:
    // /opt/bidloom/.
    return own_path.substr(0, last + 1);
}

}  // namespace bidloom::app
