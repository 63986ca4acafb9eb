#pragma once
// The converter's input and output as raw bytes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/source.hpp"

namespace bidloom::cli {

// Standard input and output pass bytes unchanged (on Windows they would turn CR LF into LF).
void use_binary_standard_streams();

// Which regular file a descriptor is open on: its device and its number there.
struct file_id {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const file_id&) const = default;
};

// Nothing for anything but a regular file (a pipe, a device, a console).
std::optional<file_id> regular_file_id(int descriptor);

// The same for the file of that name; nothing where there is none.
std::optional<file_id> open_input_id(const std::string& name);

struct opened_input {
    std::unique_ptr<byte_source> source;
    std::optional<file_id> id;  // where it is a regular file
};

// The input named `name` (standard input where it is empty), as a source. A regular file is read
// a block at a time, as often as the conversion reads it, never past the size it has now; anything
// else (a pipe, a FIFO, a device) is held whole once read, up to held_input_limit bytes and lines
// of up to line_limit bytes. A directory, and a name that cannot be opened, throw input_failure.
opened_input open_input(const std::string& name);

// Writes all of `bytes` to the descriptor, in pieces that every system takes.
bool write_all(int descriptor, std::string_view bytes);

inline constexpr int standard_output = 1;

}  // namespace bidloom::cli
