#include "text/characters.hpp"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// AVX2 is chosen at run time, where the processor has it.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define BIDLOOM_FINDER_AVX2 1
#include <immintrin.h>
#endif

#include "text/mark_finder.hpp"
#include "text/tags.hpp"

namespace bidloom::text {

namespace {

// Byte offset of character `position` (1-based), or text.size() when the text has fewer characters.
std::size_t byte_offset_of(std::string_view text, std::size_t position) {
    std::size_t offset = 0;
    for (std::size_t p = 1; p < position && offset < text.size(); ++p) {
        offset += character_length_at(text, offset);
    }
    return offset;
}

}  // namespace

std::size_t character_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t offset = 0; offset < text.size();
         offset += character_length_at(text, offset)) {
        ++count;
    }
    return count;
}

std::string_view character_at(std::string_view text, std::size_t position) {
    return characters_at(text, position, 1);
}

std::string_view characters_at(std::string_view text, std::size_t position, std::size_t count) {
    if (position == 0 || count == 0) return {};
    const std::size_t begin = byte_offset_of(text, position);
    std::size_t end = begin;
    for (std::size_t n = 0; n < count && end < text.size(); ++n) {
        end += character_length_at(text, end);
    }
    return text.substr(begin, end - begin);
}

std::size_t find_at_boundary(std::string_view text, std::string_view pattern,
                             std::size_t from_byte) {
    if (pattern.empty()) return from_byte <= text.size() ? from_byte : std::string_view::npos;
    const unsigned char first = static_cast<unsigned char>(pattern[0]);
    std::size_t offset = from_byte;
    while (offset + pattern.size() <= text.size()) {
        // Jump to the next byte equal to the pattern's first byte, then walk the characters up to
        // it: the walk stays on character starts, and only a start is tried.
        const void* hit = std::memchr(text.data() + offset, first, text.size() - offset);
        if (hit == nullptr) return std::string_view::npos;
        const std::size_t hit_offset =
            static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        while (offset < hit_offset) offset += character_length_at(text, offset);
        if (offset == hit_offset) {
            if (text.substr(offset, pattern.size()) == pattern) return offset;
            offset += character_length_at(text, offset);
        }
        // Otherwise the hit was the second byte of a character; `offset` is the next start.
    }
    return std::string_view::npos;
}

std::size_t find_characters(std::string_view text, std::string_view pattern, std::size_t from) {
    if (from == 0) from = 1;
    // Walk to `from` once, then count the characters up to the match.
    std::size_t offset = 0;
    std::size_t position = 1;
    while (position < from && offset < text.size()) {
        offset += character_length_at(text, offset);
        ++position;
    }
    if (position < from) return 0;  // `from` lies more than one past the last character
    const std::size_t match = find_at_boundary(text, pattern, offset);
    if (match == std::string_view::npos) return 0;
    while (offset < match) {
        offset += character_length_at(text, offset);
        ++position;
    }
    return position;
}

std::string_view without_leading_blanks(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        if (text[offset] == ' ') {
            offset += 1;
        } else if (text.substr(offset, 2) == text::full_width_blank) {
            offset += 2;
        } else {
            break;
        }
    }
    return text.substr(offset);
}

}  // namespace bidloom::text

// The mark finder's classification of blocks (text/mark_finder.hpp).
namespace bidloom::text::detail {

namespace {

constexpr std::uint64_t even_bits = 0x5555555555555555ULL;
constexpr std::uint64_t odd_bits = ~even_bits;

struct block_masks {
    std::uint64_t lead = 0;        // lead bytes
    std::uint64_t mark_lead = 0;   // 0x81
    std::uint64_t mark_trail = 0;  // second bytes of marks
    std::uint64_t angle = 0;       // "<"
};

[[maybe_unused]] block_masks classify_plainly(const unsigned char* bytes) {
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

// The candidates of one block from its masks; `bytes` is the block, `next` its next byte where
// there is one (otherwise -1).
__attribute__((always_inline)) inline std::uint64_t candidates_of(
    const block_masks& m, int next, bool with_terminators, std::uint64_t& second_byte_first) {
    // Second bytes of the block. A first byte carried in from the block before is one whatever
    // it holds, and no run of lead bytes starts there.
    const std::uint64_t lead = m.lead & ~second_byte_first;
    const std::uint64_t run_starts = lead & ~(lead << 1);
    const std::uint64_t even_starts = run_starts & even_bits;
    // Adding the start bit of a run that starts at an even position clears the run and sets the
    // bit after it: the bits that change cover that run and the byte after it.
    const std::uint64_t even_cover = (lead + even_starts) ^ lead;
    const std::uint64_t follows_lead = lead << 1;
    const std::uint64_t seconds = (follows_lead & even_cover & odd_bits) |
                                  (follows_lead & ~even_cover & even_bits) | second_byte_first;
    const std::uint64_t starts = ~seconds;
    // The last byte is a lead byte that starts a character: its second byte opens the next block.
    second_byte_first = (lead & starts) >> 63;
    // Marks: 0x81 at a start, followed by a mark's second byte (for the last bit, the next byte).
    const std::uint64_t last_followed =
        next >= 0 && is_mark_trail(static_cast<unsigned char>(next)) ? std::uint64_t{1} << 63 : 0;
    const std::uint64_t marks = m.mark_lead & starts & ((m.mark_trail >> 1) | last_followed);
    return marks | (with_terminators ? (m.angle & starts) : 0);
}

template <block_masks (*classify)(const unsigned char*)>
inline void find_with(const unsigned char* bytes, std::size_t blocks, std::size_t available,
                      bool with_terminators, std::uint64_t& second_byte_first,
                      std::uint64_t* candidates) {
    // A local copy: through the reference, each block would wait for the store of the one before.
    std::uint64_t carried = second_byte_first;
    for (std::size_t i = 0; i < blocks; ++i) {
        const std::size_t after = 64 * (i + 1);
        const int next = available > after ? bytes[after] : -1;
        candidates[i] = candidates_of(classify(bytes + 64 * i), next, with_terminators, carried);
    }
    second_byte_first = carried;
}

#if defined(__SSE2__)
inline std::uint64_t bits(__m128i m0, __m128i m1, __m128i m2, __m128i m3) {
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(m0))) |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(m1))) << 16 |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(m2))) << 32 |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(m3))) << 48;
}

block_masks classify_sse2(const unsigned char* bytes) {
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
        // 6D and 6E less 6D are 0 and 1; then 7B and 94.
        const __m128i low = _mm_sub_epi8(b, _mm_set1_epi8(0x6D));
        trail[i] =
            _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(low, _mm_set1_epi8(1)), low),
                         _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(0x7B)),
                                      _mm_cmpeq_epi8(b, _mm_set1_epi8(static_cast<char>(0x94)))));
        angle[i] = _mm_cmpeq_epi8(b, _mm_set1_epi8('<'));
    }
    return {bits(lead[0], lead[1], lead[2], lead[3]), bits(mark[0], mark[1], mark[2], mark[3]),
            bits(trail[0], trail[1], trail[2], trail[3]),
            bits(angle[0], angle[1], angle[2], angle[3])};
}
#endif

#if defined(BIDLOOM_FINDER_AVX2)
__attribute__((target("avx2"), always_inline)) inline std::uint64_t bits32(__m256i v) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(v)));
}

__attribute__((target("avx2"), always_inline)) inline block_masks classify_avx2(
    const unsigned char* bytes) {
    block_masks m;
    for (int half = 0; half < 2; ++half) {
        const __m256i b =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + std::ptrdiff_t{32} * half));
        const __m256i flipped = _mm256_sub_epi8(_mm256_xor_si256(b, _mm256_set1_epi8(0x20)),
                                                _mm256_set1_epi8(static_cast<char>(0xA1)));
        const __m256i lead =
            _mm256_cmpeq_epi8(_mm256_min_epu8(flipped, _mm256_set1_epi8(0xDC - 0xA1)), flipped);
        const __m256i mark = _mm256_cmpeq_epi8(b, _mm256_set1_epi8(static_cast<char>(mark_lead)));
        const __m256i low = _mm256_sub_epi8(b, _mm256_set1_epi8(0x6D));
        const __m256i trail = _mm256_or_si256(
            _mm256_cmpeq_epi8(_mm256_min_epu8(low, _mm256_set1_epi8(1)), low),
            _mm256_or_si256(_mm256_cmpeq_epi8(b, _mm256_set1_epi8(0x7B)),
                            _mm256_cmpeq_epi8(b, _mm256_set1_epi8(static_cast<char>(0x94)))));
        const __m256i angle = _mm256_cmpeq_epi8(b, _mm256_set1_epi8('<'));
        const int shift = 32 * half;
        m.lead |= bits32(lead) << shift;
        m.mark_lead |= bits32(mark) << shift;
        m.mark_trail |= bits32(trail) << shift;
        m.angle |= bits32(angle) << shift;
    }
    return m;
}

__attribute__((target("avx2"))) void find_avx2(const unsigned char* bytes, std::size_t blocks,
                                               std::size_t available, bool with_terminators,
                                               std::uint64_t& second_byte_first,
                                               std::uint64_t* candidates) {
    // A local copy: through the reference, each block would wait for the store of the one before.
    std::uint64_t carried = second_byte_first;
    for (std::size_t i = 0; i < blocks; ++i) {
        const std::size_t after = 64 * (i + 1);
        const int next = available > after ? bytes[after] : -1;
        candidates[i] =
            candidates_of(classify_avx2(bytes + 64 * i), next, with_terminators, carried);
    }
    second_byte_first = carried;
}
#endif

using finder = void (*)(const unsigned char*, std::size_t, std::size_t, bool, std::uint64_t&,
                        std::uint64_t*);

void find_baseline(const unsigned char* bytes, std::size_t blocks, std::size_t available,
                   bool with_terminators, std::uint64_t& second_byte_first,
                   std::uint64_t* candidates) {
#if defined(__SSE2__)
    find_with<classify_sse2>(bytes, blocks, available, with_terminators, second_byte_first,
                             candidates);
#else
    find_with<classify_plainly>(bytes, blocks, available, with_terminators, second_byte_first,
                                candidates);
#endif
}

// The best the processor has, chosen once.
finder chosen_finder() {
#if defined(BIDLOOM_FINDER_AVX2)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return find_avx2;
#endif
    return find_baseline;
}

}  // namespace

void find_candidates(const unsigned char* bytes, std::size_t blocks, std::size_t available,
                     bool with_terminators, std::uint64_t& second_byte_first,
                     std::uint64_t* candidates) {
    static const finder best = chosen_finder();
    best(bytes, blocks, available, with_terminators, second_byte_first, candidates);
}

std::size_t finder_ways() {
    return chosen_finder() == find_baseline ? 1 : 2;
}

void find_candidates_by(std::size_t way, const unsigned char* bytes, std::size_t blocks,
                        std::size_t available, bool with_terminators,
                        std::uint64_t& second_byte_first, std::uint64_t* candidates) {
    const finder chosen = way == 0 ? find_baseline : chosen_finder();
    chosen(bytes, blocks, available, with_terminators, second_byte_first, candidates);
}

void find_candidates_plainly(const unsigned char* bytes, std::size_t blocks, std::size_t available,
                             bool with_terminators, std::uint64_t& second_byte_first,
                             std::uint64_t* candidates) {
    // The character starts by a walk, one character after the other.
    for (std::size_t i = 0; i < blocks; ++i) {
        std::uint64_t found = 0;
        std::size_t at = second_byte_first != 0 ? 1 : 0;
        const unsigned char* block = bytes + 64 * i;
        const std::size_t left = available - 64 * i;
        while (at < 64) {
            const unsigned char byte = block[at];
            const bool mark = byte == mark_lead && at + 1 < left && is_mark_trail(block[at + 1]);
            if (mark || (with_terminators && byte == '<')) found |= std::uint64_t{1} << at;
            at += is_lead_byte(byte) ? std::size_t{2} : std::size_t{1};
        }
        second_byte_first = at > 64 ? 1 : 0;
        candidates[i] = found;
    }
}

}  // namespace bidloom::text::detail
