#pragma once
// Internal to the mark conversion: finds, in one forward pass, the mark characters and the line
// terminators of a text, at character starts only.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bidloom::text::detail {

struct found {
    enum kind_t : unsigned char { mark, terminator, end } kind;
    unsigned char trail;  // for a mark: its second byte
    std::size_t offset;
};

// The text is taken 64 bytes at a time. For each block, bit masks say which bytes are lead bytes
// and which of them start a character; within a run of lead bytes the starts alternate from the
// run's first byte (the byte after one that is no lead byte always starts a character), which a
// carrying addition finds for all runs of the block at once. Only the few bytes that are both a
// character start and a candidate ("［", "］", "＃", "＋", or a "<" that may begin a terminator)
// are then looked at one by one.
class mark_finder {
  public:
    // `with_terminators`: report "<BR>" CR LF at character starts; otherwise marks only.
    mark_finder(std::string_view text, bool with_terminators);

    found next();

  private:
    void load_block();

    std::string_view text_;
    bool with_terminators_;
    std::size_t block_ = 0;          // offset of the current block
    std::uint64_t pending_ = 0;      // candidates of the current block not yet reported
    std::uint64_t trail_carry_ = 0;  // 1 when the next block's first byte is a second byte
    bool loaded_ = false;
};

}  // namespace bidloom::text::detail
