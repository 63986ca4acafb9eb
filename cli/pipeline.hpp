#pragma once
// The conversion that bidloom-convert performs, from input bytes to output bytes: the encoding
// found or given, the input read in blocks of whole lines that threads convert side by side, and
// the output held until nothing can refuse it any more, or the input read twice beyond a bound.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.hpp"
#include "cli/source.hpp"
#include "text/byte_buffer.hpp"

namespace bidloom::cli {

enum exit_status { success = 0, too_many_colours = 1, bad_input = 2 };

// Where the output goes, a piece after the other; false when it takes no more.
using byte_sink = std::function<bool(std::string_view)>;

// How the work is done. The input is read in blocks of whole lines of about `piece_size` bytes,
// which up to `workers` threads convert side by side, for input of `threads_from` bytes and more
// (all `workers` whatever the size where it is 0); the output is the same whatever they are.
struct conversion_settings {
    std::size_t piece_size = std::size_t{512} << 10;
    std::size_t workers = 1;
    std::size_t threads_from = std::size_t{2} << 20;
    // A regular file of up to `hold_limit` bytes is read once, its output held until the end; a
    // larger one is read twice, first for whatever refuses it, then to convert it, in the memory
    // of a few blocks.
    std::size_t hold_limit = std::size_t{128} << 20;
    // A source that holds its bytes in memory (a file mapped, a pipe held) is read twice, whatever
    // its size, where `reread_held`: a second reading costs nothing there, while the output held
    // would take fresh room, every page of which the system clears.
    bool reread_held = true;
    // The longest line of the conversion that is held, in bytes before its terminator.
    std::size_t line_limit = cli::line_limit;
    // The name of the input in messages, and whether every message about its text begins with it
    // (as where several files are converted in one run).
    std::string input_name = "standard input";
    bool name_in_messages = false;
};

struct stream_outcome {
    exit_status status = success;
    std::string message;  // for standard error, in the console's encoding; ends with a new line
    // Said on standard error whatever the status, before `message`; ends with a new line.
    std::string warning;
};

// Converts `source` into `sink`. Nothing reaches the sink unless the conversion succeeds, short of
// a sink that fails (`sink_failure` then says so) or a source that changes while it is read.
stream_outcome stream_conversion(byte_source& source, const options& chosen,
                                 const conversion_settings& settings, const byte_sink& sink,
                                 const std::string& sink_failure = "cannot write standard output");

struct converted {
    exit_status status = success;
    // The output, one piece after the other: code page 932 for input in code page 932, UTF-8 for
    // input in UTF-8 or UTF-16. Nothing unless status is success.
    std::vector<text::byte_buffer> pieces;
    std::string message;  // for standard error, in the console's encoding; ends with a new line
    std::string warning;  // for standard error whatever the status

    std::string output() const;
};

// The same for input held in memory, with the output held too.
converted run_conversion(std::string_view input, const options& chosen,
                         const conversion_settings& settings = {});

}  // namespace bidloom::cli
