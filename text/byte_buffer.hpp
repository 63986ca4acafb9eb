#pragma once
// A growable buffer of bytes whose new room is left uninitialised, for results too large to fill
// twice: the converter's texts go straight into fresh pages. Where the room comes from can be
// chosen (the converter asks for large pages).

#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

namespace bidloom::text {

class byte_buffer {
  public:
    // `allocate` gives room for n bytes (or throws), `release` takes it back with the same n.
    struct memory {
        char* (*allocate)(std::size_t n);
        void (*release)(char* bytes, std::size_t n);
    };

    byte_buffer() = default;
    explicit byte_buffer(memory source) : memory_(source) {}
    byte_buffer(const byte_buffer&) = delete;
    byte_buffer& operator=(const byte_buffer&) = delete;
    byte_buffer(byte_buffer&& other) noexcept { swap(other); }
    byte_buffer& operator=(byte_buffer&& other) noexcept {
        byte_buffer gone(std::move(*this));
        swap(other);
        return *this;
    }
    ~byte_buffer() {
        if (bytes_ != nullptr) memory_.release(bytes_, capacity_);
    }

    char* data() { return bytes_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    std::string_view view() const { return {bytes_, size_}; }

    // Makes size() `n`: the first min(n, size()) bytes are kept, new ones are uninitialised.
    // Growth at least doubles the room, so that writing in small steps stays linear.
    void resize(std::size_t n) {
        if (n > capacity_) {
            const std::size_t room = capacity_ * 2 > n ? capacity_ * 2 : n;
            char* larger = memory_.allocate(room);
            if (size_ > 0) std::memcpy(larger, bytes_, size_);
            if (bytes_ != nullptr) memory_.release(bytes_, capacity_);
            bytes_ = larger;
            capacity_ = room;
        }
        size_ = n;
    }

    // Room for `n` bytes without changing the size.
    void reserve(std::size_t n) {
        const std::size_t size = size_;
        if (n > capacity_) resize(n);
        size_ = size;
    }

  private:
    static char* allocate_plain(std::size_t n) { return new char[n]; }
    static void release_plain(char* bytes, std::size_t) { delete[] bytes; }

    void swap(byte_buffer& other) noexcept {
        std::swap(memory_, other.memory_);
        std::swap(bytes_, other.bytes_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    memory memory_{allocate_plain, release_plain};
    char* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace bidloom::text
