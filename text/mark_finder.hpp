#pragma once
// Internal to the mark conversion: finds, in one forward pass, the mark characters and the line
// terminators of a text, at character starts only.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/characters.hpp"
#include "text/tags.hpp"

namespace bidloom::text::detail {

struct found {
    enum kind_t : unsigned char { mark, terminator, end } kind;
    unsigned char trail;  // for a mark: its second byte
    std::size_t offset;
};

inline constexpr unsigned char mark_lead = 0x81;
constexpr bool is_mark_trail(unsigned char byte) {
    return byte == 0x6D || byte == 0x6E || byte == 0x7B || byte == 0x94;  // ［ ］ ＋ ＃
}

// The candidates of whole blocks of 64 bytes: for block i of `blocks` from `bytes`, a bit for each
// byte that starts a character and is the first byte of a mark ("［", "］", "＃", "＋"), or, where
// `with_terminators`, a "<". `available` bytes may be read from `bytes` (at least 64 * blocks);
// a mark whose second byte lies beyond them is none. `second_byte_first` is 1 where the first
// byte of the block is the second byte of a character, and is left so for the block after.
//
// Within a run of lead bytes the character starts alternate from the run's first byte (the byte
// after one that is no lead byte always starts a character), which a carrying addition finds for
// all runs of a block at once. The bytes are classified sixteen or thirty-two at a time (SSE2, or
// AVX2 where the processor has it), or one at a time elsewhere.
void find_candidates(const unsigned char* bytes, std::size_t blocks, std::size_t available,
                     bool with_terminators, std::uint64_t& second_byte_first,
                     std::uint64_t* candidates);

// The same in one of the ways this build has (0 to finder_ways() - 1: the baseline, then AVX2
// where it is built and the processor has it), so that each can be compared with the plain one.
std::size_t finder_ways();
void find_candidates_by(std::size_t way, const unsigned char* bytes, std::size_t blocks,
                        std::size_t available, bool with_terminators,
                        std::uint64_t& second_byte_first, std::uint64_t* candidates);

// The same from the bytes one at a time, as the plain reference.
void find_candidates_plainly(const unsigned char* bytes, std::size_t blocks, std::size_t available,
                             bool with_terminators, std::uint64_t& second_byte_first,
                             std::uint64_t* candidates);

// Blocks classified at once by find_span.
inline constexpr std::size_t span = 16;

// The candidates of the blocks of `text` from byte `block` (a multiple of 64) on, up to `span`
// of them, into `candidates`; their number. The last bytes of a text that end in no whole block
// are one block, padded with zero bytes: no lead byte, no candidate.
inline std::size_t find_span(std::string_view text, std::size_t block, bool with_terminators,
                             std::uint64_t& second_byte_first, std::uint64_t* candidates) {
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t left = text.size() - block;
    const std::size_t whole = left / 64;
    if (whole > 0) {
        const std::size_t blocks = whole < span ? whole : span;
        find_candidates(data + block, blocks, left, with_terminators, second_byte_first,
                        candidates);
        return blocks;
    }
    unsigned char padded[64] = {};
    for (std::size_t i = 0; i < left; ++i) padded[i] = data[block + i];
    find_candidates(padded, 1, left, with_terminators, second_byte_first, candidates);
    return 1;
}

// The marks and terminators of a text, in order, from the candidates of its blocks; only the few
// bytes that are candidates are looked at one by one.
class mark_finder {
  public:
    // `with_terminators`: report "<BR>" CR LF at character starts; otherwise marks only.
    mark_finder(std::string_view text, bool with_terminators)
        : text_(text), with_terminators_(with_terminators) {}

    found next() {
        const std::size_t size = text_.size();
        while (true) {
            while (pending_ != 0) {
                const auto bit = static_cast<std::size_t>(__builtin_ctzll(pending_));
                pending_ &= pending_ - 1;
                const std::size_t offset = block_ + bit;
                const auto byte = static_cast<unsigned char>(text_[offset]);
                if (byte == mark_lead) {
                    return {found::mark, static_cast<unsigned char>(text_[offset + 1]), offset};
                }
                if (size - offset >= line_terminator.size() &&
                    text_.substr(offset, line_terminator.size()) == line_terminator) {
                    return {found::terminator, 0, offset};
                }
            }
            if (started_) block_ += 64;
            started_ = true;
            if (block_ >= size) return {found::end, 0, size};
            if (++index_ >= filled_) fill();
            pending_ = candidates_[index_];
        }
    }

  private:
    void fill() {
        index_ = 0;
        filled_ = find_span(text_, block_, with_terminators_, second_byte_first_, candidates_);
    }

    std::string_view text_;
    bool with_terminators_;
    std::size_t block_ = 0;  // offset of the current block
    bool started_ = false;
    std::uint64_t pending_ = 0;  // candidates of the current block not yet reported
    std::uint64_t second_byte_first_ = 0;
    std::uint64_t candidates_[span] = {};
    std::size_t index_ = 0;
    std::size_t filled_ = 0;
};

}  // namespace bidloom::text::detail
