#pragma once
// Whole files and standard streams as raw bytes.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "text/byte_buffer.hpp"

namespace bidloom::cli {

// Standard input and output pass bytes unchanged (on Windows they would turn CR LF into LF).
void use_binary_standard_streams();

// The whole content; nothing when it cannot be read, with the reason in `reason`.
std::optional<text::byte_buffer> read_all(std::FILE* stream, std::string& reason);
std::optional<text::byte_buffer> read_file(const std::string& name, std::string& reason);

bool write_all(std::FILE* stream, std::string_view bytes);

}  // namespace bidloom::cli
