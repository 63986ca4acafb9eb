#pragma once
// Internal to the mark conversion: how each encoding's characters are read, and the finder of the
// mark characters and the line terminators of a text, at character starts only, in one forward
// pass.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/characters.hpp"
#include "text/encoding.hpp"
#include "text/mark_table.hpp"
#include "text/tags.hpp"

namespace bidloom::text::detail {

// What the conversion reads of a character in each encoding: the bytes of the table's characters,
// where a mark starts and which byte tells the marks apart. Code page 932 may hold a mark's bytes
// across two characters (81 81 94 BC is ＝半, no ＃), so its marks count only at character
// starts; in UTF-8 no character's bytes start another's, and every match is a mark.
template <encoding E>
struct reading;

template <>
struct reading<encoding::cp932> {
    static constexpr std::string_view bytes(const mark_character& c) { return c.cp932; }
};

template <>
struct reading<encoding::utf8> {
    static constexpr std::string_view bytes(const mark_character& c) { return c.utf8; }
};

template <encoding E>
inline constexpr std::size_t mark_size = reading<E>::bytes(marks[0]).size();

// The first byte of every mark, and the byte at mark_size - 1 that tells which mark it is.
template <encoding E>
inline constexpr auto mark_lead = static_cast<unsigned char>(reading<E>::bytes(marks[0])[0]);
// UTF-8's second byte, which its marks share too.
inline constexpr auto utf8_mark_second = static_cast<unsigned char>(marks[0].utf8[1]);

template <encoding E>
inline constexpr std::array<unsigned char, mark_count> mark_trails = [] {
    std::array<unsigned char, mark_count> trails{};
    for (std::size_t i = 0; i < mark_count; ++i) {
        trails[i] = static_cast<unsigned char>(reading<E>::bytes(marks[i])[mark_size<E> - 1]);
    }
    return trails;
}();

template <encoding E>
constexpr bool is_mark_trail(unsigned char byte) {
    for (const unsigned char trail : mark_trails<E>) {
        if (byte == trail) return true;
    }
    return false;
}

// Each mark's role as a bit, by its last byte; 0 for any other byte.
inline constexpr unsigned role_bit(mark_role role) {
    return 1U << static_cast<unsigned>(role);
}
template <encoding E>
inline constexpr std::array<unsigned char, 256> role_bits_by_trail = [] {
    std::array<unsigned char, 256> bits{};
    for (std::size_t i = 0; i < mark_count; ++i) {
        bits[mark_trails<E>[i]] = static_cast<unsigned char>(role_bit(marks[i].role));
    }
    return bits;
}();

// The table's bytes in one encoding.
template <encoding E>
inline constexpr std::string_view bytes_of(mark_role role) {
    return reading<E>::bytes(mark_of(role));
}

struct found {
    enum kind_t : unsigned char { mark, terminator, end } kind;
    unsigned char trail;  // for a mark: its last byte
    std::size_t offset;
};

// The candidates of whole blocks of 64 bytes: for block i of `blocks` from `bytes`, a bit for each
// byte that starts a mark ("［", "］", "＃", "＋") at a character start, or, where
// `with_terminators`, a "<" at one. `available` bytes may be read from `bytes` (at least
// 64 * blocks); a mark whose last byte lies beyond them is none. In code page 932,
// `second_byte_first` is 1 where the first byte of the block is the second byte of a character,
// and is left so for the block after; UTF-8 needs no such carry, and leaves it 0.
//
// Code page 932: within a run of lead bytes the character starts alternate from the run's first
// byte (the byte after one that is no lead byte always starts a character), which a carrying
// addition finds for all runs of a block at once. The bytes are classified sixteen or thirty-two
// at a time (SSE2, or AVX2 where the processor has it), or one at a time elsewhere.
template <encoding E>
void find_candidates(const unsigned char* bytes, std::size_t blocks, std::size_t available,
                     bool with_terminators, std::uint64_t& second_byte_first,
                     std::uint64_t* candidates);

// The line-rule bytes of a block of 64, a bit for each.
struct line_bytes {
    std::uint64_t cr = 0;
    std::uint64_t lf = 0;
    std::uint64_t nul = 0;
    // The CR and LF that are the second byte of a character (code page 932): where the line that
    // ends there ends with a lead byte, which takes the "<" of its terminator.
    std::uint64_t split = 0;
};

// The marks' candidates (without terminators), and the line-rule bytes of the same blocks, read
// together: for a file's lines, converted in one pass.
template <encoding E>
void find_candidates_and_lines(const unsigned char* bytes, std::size_t blocks,
                               std::size_t available, std::uint64_t& second_byte_first,
                               std::uint64_t* candidates, line_bytes* lines);

// The same in one of the ways this build has (0 to finder_ways() - 1: the baseline, then AVX2
// where it is built and the processor has it), with the line-rule bytes where `lines` is given,
// so that each can be compared with the plain one.
template <encoding E>
std::size_t finder_ways();
template <encoding E>
void find_candidates_by(std::size_t way, const unsigned char* bytes, std::size_t blocks,
                        std::size_t available, bool with_terminators,
                        std::uint64_t& second_byte_first, std::uint64_t* candidates,
                        line_bytes* lines = nullptr);

// The same from the bytes one at a time, as the plain reference.
template <encoding E>
void find_candidates_plainly(const unsigned char* bytes, std::size_t blocks, std::size_t available,
                             bool with_terminators, std::uint64_t& second_byte_first,
                             std::uint64_t* candidates, line_bytes* lines = nullptr);

// Blocks classified at once by find_span.
inline constexpr std::size_t span = 16;

// The candidates of the blocks of `text` from byte `block` (a multiple of 64) on, up to `span`
// of them, into `candidates`; their number. The last bytes of a text that end in no whole block
// are one block, padded with zero bytes: no lead byte, no candidate.
template <encoding E>
inline std::size_t find_span(std::string_view text, std::size_t block, bool with_terminators,
                             std::uint64_t& second_byte_first, std::uint64_t* candidates) {
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t left = text.size() - block;
    const std::size_t whole = left / 64;
    if (whole > 0) {
        const std::size_t blocks = whole < span ? whole : span;
        find_candidates<E>(data + block, blocks, left, with_terminators, second_byte_first,
                           candidates);
        return blocks;
    }
    unsigned char padded[64] = {};
    for (std::size_t i = 0; i < left; ++i) padded[i] = data[block + i];
    find_candidates<E>(padded, 1, left, with_terminators, second_byte_first, candidates);
    return 1;
}

// The same with the line-rule bytes of the blocks.
template <encoding E>
inline std::size_t find_span_and_lines(std::string_view text, std::size_t block,
                                       std::uint64_t& second_byte_first, std::uint64_t* candidates,
                                       line_bytes* lines) {
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t left = text.size() - block;
    const std::size_t whole = left / 64;
    if (whole > 0) {
        const std::size_t blocks = whole < span ? whole : span;
        find_candidates_and_lines<E>(data + block, blocks, left, second_byte_first, candidates,
                                     lines);
        return blocks;
    }
    // The padding of zero bytes is no NUL of the text.
    unsigned char padded[64] = {};
    for (std::size_t i = 0; i < left; ++i) padded[i] = data[block + i];
    find_candidates_and_lines<E>(padded, 1, left, second_byte_first, candidates, lines);
    lines[0].nul &= left == 0 ? 0 : ~std::uint64_t{0} >> (64 - left);
    return 1;
}

// The marks and terminators of a text, in order, from the candidates of its blocks; only the few
// bytes that are candidates are looked at one by one.
template <encoding E>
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
                if (byte == mark_lead<E>) {
                    return {found::mark,
                            static_cast<unsigned char>(text_[offset + mark_size<E> - 1]), offset};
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
        filled_ = find_span<E>(text_, block_, with_terminators_, second_byte_first_, candidates_);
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
