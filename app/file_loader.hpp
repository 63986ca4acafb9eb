#pragma once
// The text file named on the command line, turned into ED_FORM's content.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "form/context.hpp"

namespace bidloom::app {

// Unicode text as the program's bytes.
using program_text_rule = std::function<std::string(std::u16string_view)>;

// The file's text as ED_FORM takes it: in code page 932 as its bytes are, from UTF-8 or UTF-16
// (found as text::detect_encoding finds them, the byte-order mark left off) by `to_program_text`;
// then its lines by text::file_lines, each followed by CR LF. Nothing when the file holds no text.
std::optional<std::string> loaded_text(std::string_view file_bytes,
                                       const program_text_rule& to_program_text);

// The same with the rule of the program's platform.
std::optional<std::string> loaded_text(std::string_view file_bytes, form::program_context& context);

// True for a name the loader refuses before the system sees it: on Windows one holding "?" or "*"
// (the long-path prefix \\?\ aside); elsewhere none.
bool is_invalid_file_name(const std::filesystem::path::string_type& name);

}  // namespace bidloom::app
