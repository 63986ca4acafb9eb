#pragma once
// The start-up sequence, from the program's own path to the first schedule update.

#include <filesystem>

#include "form/context.hpp"

namespace bidloom::app {

using form::program_context;

// Steps 1 to 8 of start-up, in order. `file_name` names the file to load into ED_FORM, empty for
// none. Throws fatal_error when a step fails and program_stopped when the program's own folder
// cannot be found.
void start_up(form::program_context& context, const std::filesystem::path::string_type& file_name);

// Loads the named file into ED_FORM; an empty file, or one that holds only 0x1A, leaves it as it
// is.
void load_file(form::program_context& context, const std::filesystem::path::string_type& file_name);

}  // namespace bidloom::app
