#pragma once
// Whole files and standard streams as raw bytes.

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "text/byte_buffer.hpp"

namespace bidloom::cli {

// Standard input and output pass bytes unchanged (on Windows they would turn CR LF into LF).
void use_binary_standard_streams();

// The bytes of a file: on Linux a regular file is mapped into memory, where its pages are read as
// they are first used (a file cut short meanwhile ends the program); anything else is read into a
// buffer.
class file_bytes {
  public:
    file_bytes() = default;
    explicit file_bytes(text::byte_buffer buffer) : buffer_(std::move(buffer)) {}
    file_bytes(const file_bytes&) = delete;
    file_bytes& operator=(const file_bytes&) = delete;
    file_bytes(file_bytes&& other) noexcept;
    file_bytes& operator=(file_bytes&& other) noexcept;
    ~file_bytes();

    std::string_view view() const;

    // Maps `size` bytes of the open file `descriptor`; nothing where it cannot be mapped.
    static std::optional<file_bytes> mapped(int descriptor, std::size_t size);

  private:
    text::byte_buffer buffer_;
    void* mapping_ = nullptr;
    std::size_t mapped_size_ = 0;
};

// The whole content; nothing when it cannot be read, with the reason in `reason`.
std::optional<file_bytes> read_all(std::FILE* stream, std::string& reason);
std::optional<file_bytes> read_file(const std::string& name, std::string& reason);

bool write_all(std::FILE* stream, std::string_view bytes);

}  // namespace bidloom::cli
