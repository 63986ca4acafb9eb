#pragma once
// The text file named on the command line, turned into ED_FORM's content.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace bidloom::app {

// The file's lines, each followed by CR LF. A line ends at CR or CR LF; a lone LF stays in its
// line; NUL bytes are dropped; a 0x1A that is the file's last byte ends the line and is dropped.
// Nothing when the file is already at its end: empty, or its only byte is 0x1A. Lines may be of any
// length.
std::optional<std::string> loaded_text(std::string_view file_bytes);

// True for a name the loader refuses before the system sees it: one holding "?" or "*".
bool is_invalid_file_name(const std::filesystem::path::string_type& name);

}  // namespace bidloom::app
