#pragma once
// The converter's input as bytes that its threads read at any place, and the limits of what it
// holds.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace bidloom::cli {

// The longest line of the conversion that is held, its bytes before its terminator; input from a
// pipe or a device is held whole, up to `held_input_limit`.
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
    // All of its bytes, where it holds them in memory (a file mapped, bytes held): then reading
    // them again costs nothing, and they need no copy. Nothing where it does not.
    virtual std::optional<std::string_view> held() { return std::nullopt; }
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
    std::optional<std::string_view> held() override { return bytes_; }

  private:
    std::string_view bytes_;
};

// A size in the words of the messages: "256 MiB", or bytes where it is no whole MiB.
std::string size_text(std::size_t bytes);

}  // namespace bidloom::cli
