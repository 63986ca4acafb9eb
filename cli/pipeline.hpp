#pragma once
// The conversion that bidloom-convert performs, from input bytes to output bytes.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.hpp"
#include "text/byte_buffer.hpp"

namespace bidloom::cli {

enum exit_status { success = 0, too_many_colours = 1, bad_input = 2 };

struct converted {
    exit_status status = success;
    // The output, one piece after the other: code page 932 for input in code page 932, UTF-8 for
    // input in UTF-8 or UTF-16. Nothing unless status is success.
    std::vector<text::byte_buffer> pieces;
    std::string message;  // for standard error, in the console's encoding; ends with a new line

    std::string output() const;
};

// How the work is done; the output is the same whatever they are. A large text is converted a
// piece at a time, each piece whole lines of about `piece_size` bytes, so that the texts in between
// stay small, and the pieces are shared among `workers` threads.
struct conversion_settings {
    std::size_t piece_size = std::size_t{256} << 10;
    std::size_t workers = 1;
    // Called when the input's bytes are read no more before the conversion ends: UTF-16 input,
    // whose UTF-8 text takes its place.
    std::function<void()> input_read;
};

// `input` is the input's bytes, which must stay in place until the call returns or calls
// settings.input_read.
converted run_conversion(std::string_view input, const options& chosen,
                         const conversion_settings& settings = {});

}  // namespace bidloom::cli
