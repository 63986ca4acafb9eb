#pragma once
// The conversion that bidloom-convert performs, from input bytes to output bytes.

#include <string>
#include <string_view>

#include "cli/options.hpp"

namespace bidloom::cli {

enum exit_status { success = 0, too_many_colours = 1, bad_input = 2 };

struct converted {
    exit_status status = success;
    std::string output;   // empty unless status is success
    std::string message;  // for standard error, in the console's encoding; ends with a new line
};

converted run_conversion(std::string_view input, const options& chosen);

}  // namespace bidloom::cli
