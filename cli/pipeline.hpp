#pragma once
// The conversion that bidloom-convert performs, from input bytes to output bytes.

#include <string>
#include <string_view>

#include "cli/options.hpp"
#include "text/byte_buffer.hpp"

namespace bidloom::cli {

enum exit_status { success = 0, too_many_colours = 1, bad_input = 2 };

struct converted {
    exit_status status = success;
    text::byte_buffer output;  // code page 932 output; empty unless status is success
    std::string utf8_output;   // the output instead, with --encoding utf-8
    std::string message;  // for standard error, in the console's encoding; ends with a new line

    std::string_view bytes() const { return utf8_output.empty() ? output.view() : utf8_output; }
};

converted run_conversion(text::byte_buffer input, const options& chosen);
converted run_conversion(std::string_view input, const options& chosen);

}  // namespace bidloom::cli
