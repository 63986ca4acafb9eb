#pragma once
// Internal to the mark conversion: finds, in one forward pass, the mark characters and the line
// terminators of a text, at character starts only.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/characters.hpp"
#include "text/tags.hpp"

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

namespace finder_detail {

constexpr std::uint64_t even_bits = 0x5555555555555555ULL;
constexpr std::uint64_t odd_bits = ~even_bits;

constexpr unsigned char mark_lead = 0x81;
constexpr bool is_mark_trail(unsigned char byte) {
    return byte == 0x6D || byte == 0x6E || byte == 0x7B || byte == 0x94;  // ［ ］ ＋ ＃
}

struct block_masks {
    std::uint64_t lead = 0;        // lead bytes
    std::uint64_t mark_lead = 0;   // 0x81
    std::uint64_t mark_trail = 0;  // second bytes of marks
    std::uint64_t angle = 0;       // "<"
};

#if defined(__SSE2__)
inline std::uint64_t bits(__m128i m0, __m128i m1, __m128i m2, __m128i m3) {
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(m0))) |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(m1))) << 16 |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(m2))) << 32 |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(m3))) << 48;
}

inline block_masks classify(const unsigned char* bytes) {
    __m128i lead[4], mark[4], trail[4], angle[4];
    for (int i = 0; i < 4; ++i) {
        const __m128i b =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + std::ptrdiff_t{16} * i));
        // 81-9F and E0-FC, flipped by 0x20, are A1-BF and C0-DC: one unsigned range A1-DC,
        // which no other byte reaches.
        const __m128i flipped = _mm_sub_epi8(_mm_xor_si128(b, _mm_set1_epi8(0x20)),
                                             _mm_set1_epi8(static_cast<char>(0xA1)));
        lead[i] = _mm_cmpeq_epi8(_mm_min_epu8(flipped, _mm_set1_epi8(0xDC - 0xA1)), flipped);
        mark[i] = _mm_cmpeq_epi8(b, _mm_set1_epi8(static_cast<char>(mark_lead)));
        trail[i] =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(0x6D)),
                                      _mm_cmpeq_epi8(b, _mm_set1_epi8(0x6E))),
                         _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(0x7B)),
                                      _mm_cmpeq_epi8(b, _mm_set1_epi8(static_cast<char>(0x94)))));
        angle[i] = _mm_cmpeq_epi8(b, _mm_set1_epi8('<'));
    }
    return {bits(lead[0], lead[1], lead[2], lead[3]), bits(mark[0], mark[1], mark[2], mark[3]),
            bits(trail[0], trail[1], trail[2], trail[3]),
            bits(angle[0], angle[1], angle[2], angle[3])};
}
#else
inline block_masks classify(const unsigned char* bytes) {
    block_masks m;
    for (int i = 0; i < 64; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (is_lead_byte(bytes[i])) m.lead |= bit;
        if (bytes[i] == mark_lead) m.mark_lead |= bit;
        if (is_mark_trail(bytes[i])) m.mark_trail |= bit;
        if (bytes[i] == '<') m.angle |= bit;
    }
    return m;
}
#endif

}  // namespace finder_detail

using namespace finder_detail;

inline mark_finder::mark_finder(std::string_view text, bool with_terminators)
    : text_(text), with_terminators_(with_terminators) {}

inline void mark_finder::load_block() {
    const std::size_t size = text_.size();
    const auto* data = reinterpret_cast<const unsigned char*>(text_.data());
    block_masks m;
    unsigned char padded[64];
    const std::size_t available = size - block_;
    if (available >= 64) {
        m = classify(data + block_);
    } else {
        // Zero bytes after the end: no lead byte, no candidate.
        std::memset(padded, 0, sizeof padded);
        std::memcpy(padded, data + block_, available);
        m = classify(padded);
        const std::uint64_t inside = (std::uint64_t{1} << available) - 1;
        m.lead &= inside;
        m.mark_lead &= inside;
        m.angle &= inside;
    }

    // Second bytes of the block. A first byte carried in from the block before is one whatever
    // it holds, and no run of lead bytes starts there.
    const std::uint64_t lead = m.lead & ~trail_carry_;
    const std::uint64_t run_starts = lead & ~(lead << 1);
    const std::uint64_t even_starts = run_starts & even_bits;
    // Adding the start bit of a run that starts at an even position clears the run and sets the
    // bit after it: the bits that change cover that run and the byte after it.
    const std::uint64_t even_cover = (lead + even_starts) ^ lead;
    const std::uint64_t follows_lead = lead << 1;
    const std::uint64_t trails = (follows_lead & even_cover & odd_bits) |
                                 (follows_lead & ~even_cover & even_bits) | trail_carry_;
    const std::uint64_t starts = ~trails;
    // The last byte is a lead byte that starts a character: its second byte opens the next block.
    trail_carry_ = (lead & starts) >> 63;

    // Marks: 0x81 at a start, followed by a mark's second byte (for the last bit, in the next
    // block).
    std::uint64_t marks = m.mark_lead & starts & ((m.mark_trail >> 1) | (std::uint64_t{1} << 63));
    if ((marks >> 63) != 0) {
        const std::size_t last = block_ + 63;
        if (last + 1 >= size || !is_mark_trail(data[last + 1])) marks &= ~(std::uint64_t{1} << 63);
    }
    pending_ = marks | (with_terminators_ ? (m.angle & starts) : 0);
}

inline found mark_finder::next() {
    const std::size_t size = text_.size();
    while (true) {
        if (!loaded_) {
            if (block_ >= size) return {found::end, 0, size};
            load_block();
            loaded_ = true;
        }
        while (pending_ != 0) {
            const std::size_t bit = static_cast<std::size_t>(__builtin_ctzll(pending_));
            pending_ &= pending_ - 1;
            const std::size_t offset = block_ + bit;
            const unsigned char byte = static_cast<unsigned char>(text_[offset]);
            if (byte == mark_lead) {
                return {found::mark, static_cast<unsigned char>(text_[offset + 1]), offset};
            }
            if (size - offset >= text::line_terminator.size() &&
                std::memcmp(text_.data() + offset, text::line_terminator.data(),
                            text::line_terminator.size()) == 0) {
                return {found::terminator, 0, offset};
            }
        }
        block_ += 64;
        loaded_ = false;
    }
}

}  // namespace bidloom::text::detail
