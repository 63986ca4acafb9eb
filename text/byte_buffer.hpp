#pragma once
// A growable buffer of bytes whose new room is left uninitialised, for results too large to fill
// twice: the converter's texts go straight into fresh pages.

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace bidloom::text {

class byte_buffer {
  public:
    char* data() { return bytes_.get(); }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {bytes_.get(), size_}; }

    // Makes size() `n`: the first min(n, size()) bytes are kept, new ones are uninitialised.
    // Growth at least doubles the room, so that writing in small steps stays linear.
    void resize(std::size_t n) {
        if (n > capacity_) {
            std::size_t room = capacity_ * 2 > n ? capacity_ * 2 : n;
            std::unique_ptr<char[]> larger(new char[room]);
            if (size_ > 0) std::memcpy(larger.get(), bytes_.get(), size_);
            bytes_ = std::move(larger);
            capacity_ = room;
        }
        size_ = n;
    }

  private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace bidloom::text
