#pragma once
// The conversion that bidloom-convert performs, from input bytes to output bytes, one block of
// whole lines at a time.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.hpp"
#include "text/byte_buffer.hpp"

namespace bidloom::cli {

enum exit_status { success = 0, too_many_colours = 1, bad_input = 2 };

// The most bytes that one block may hold: a line of the conversion longer than this is refused
// rather than held, and so is input from a pipe or a device larger than `held_input_limit`, which
// is held whole.
inline constexpr std::size_t line_limit = std::size_t{256} << 20;
inline constexpr std::size_t held_input_limit = std::size_t{1} << 30;

// The input, read in blocks at any place, by several threads at once. A read that fails throws
// input_failure; one that finds the input shorter than it was throws input_changed.
class byte_source {
  public:
    virtual ~byte_source() = default;
    // The bytes that it holds; no more are ever read.
    virtual std::size_t size() const = 0;
    // Up to `room` bytes from `offset` into `into`; fewer only at the end.
    virtual std::size_t read_at(std::size_t offset, char* into, std::size_t room) = 0;
    // Whether it is still as it was when it was opened (a file may be written meanwhile).
    virtual bool unchanged() const { return true; }
};

struct input_failure {
    std::string reason;  // a sentence without its subject: "it is a directory"
};

// The input ended before the size that it had when it was opened, or was written while it was
// read.
struct input_changed {};

// Bytes held in memory as a source.
class held_source final : public byte_source {
  public:
    explicit held_source(std::string_view bytes) : bytes_(bytes) {}
    std::size_t size() const override { return bytes_.size(); }
    std::size_t read_at(std::size_t offset, char* into, std::size_t room) override;

  private:
    std::string_view bytes_;
};

// Where the output goes, a block after the other; false when it takes no more.
using byte_sink = std::function<bool(std::string_view)>;

// How the work is done. The input is read in blocks of whole lines of about `piece_size` bytes,
// which `workers` threads convert side by side; the output is the same whatever they are.
struct conversion_settings {
    std::size_t piece_size = std::size_t{512} << 10;
    std::size_t workers = 1;
    // The longest line of the conversion that is held, in bytes before its terminator.
    std::size_t line_limit = cli::line_limit;
    // The name of the input in messages.
    std::string input_name = "standard input";
};

struct stream_outcome {
    exit_status status = success;
    std::string message;  // for standard error, in the console's encoding; ends with a new line
    // Said on standard error whatever the status, before `message`; ends with a new line.
    std::string warning;
};

// Reads `source` twice: once to find the encoding, the first fault and a refused line, and then,
// where there is none, to convert it into `sink`. Nothing reaches the sink unless the conversion
// succeeds, short of a sink that fails (`sink_failure` then says so) or a source that changes
// between the two readings.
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
