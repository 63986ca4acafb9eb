// The mark finder's classification of blocks of 64 bytes (text/mark_finder.hpp), in each encoding,
// its constants made from the mark table.

#include "text/mark_finder.hpp"

#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// AVX2 is chosen at run time, where the processor has it.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define BIDLOOM_FINDER_AVX2 1
#include <immintrin.h>
#endif

namespace bidloom::text::detail {

namespace {

constexpr std::uint64_t even_bits = 0x5555555555555555ULL;
constexpr std::uint64_t odd_bits = ~even_bits;
constexpr std::uint64_t last_bit = std::uint64_t{1} << 63;

// What a block's bytes are, a bit for each. Code page 932: `lead` the lead bytes, `first` the
// marks' first byte, `trail` their second bytes. UTF-8: `first` and `second` the marks' two first
// bytes, `trail` their third bytes.
struct block_masks {
    std::uint64_t lead = 0;
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    std::uint64_t trail = 0;
    std::uint64_t angle = 0;  // "<"
    line_bytes lines;         // where asked for
};

template <encoding E>
[[maybe_unused]] block_masks classify_plainly(const unsigned char* bytes) {
    block_masks m;
    for (int i = 0; i < 64; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (is_lead_byte(bytes[i])) m.lead |= bit;
        if (bytes[i] == mark_lead<E>) m.first |= bit;
        if (bytes[i] == utf8_mark_second) m.second |= bit;
        if (is_mark_trail<E>(bytes[i])) m.trail |= bit;
        if (bytes[i] == '<') m.angle |= bit;
        if (bytes[i] == '\r') m.lines.cr |= bit;
        if (bytes[i] == '\n') m.lines.lf |= bit;
        if (bytes[i] == 0) m.lines.nul |= bit;
    }
    return m;
}

// The candidates of one block from its masks; `next` and `after_next` are the block's next two
// bytes where they are there (otherwise -1).
template <encoding E>
__attribute__((always_inline)) inline std::uint64_t candidates_of(const block_masks& m, int next,
                                                                  int after_next,
                                                                  bool with_terminators,
                                                                  std::uint64_t& second_byte_first,
                                                                  std::uint64_t& split) {
    auto is_trail = [](int byte) {
        return byte >= 0 && is_mark_trail<E>(static_cast<unsigned char>(byte));
    };
    if constexpr (E == encoding::utf8) {
        // Every byte may start a character: nothing to carry.
        second_byte_first = 0;
        split = 0;
        // The three bytes of a mark, the last ones perhaps in the next block.
        const std::uint64_t second = (m.second >> 1) | (next == utf8_mark_second ? last_bit : 0);
        const std::uint64_t third = (m.trail >> 2) | (is_trail(next) ? last_bit >> 1 : 0) |
                                    (is_trail(after_next) ? last_bit : 0);
        return (m.first & second & third) | (with_terminators ? m.angle : 0);
    } else {
        // Second bytes of the block. A first byte carried in from the block before is one
        // whatever it holds, and no run of lead bytes starts there.
        const std::uint64_t lead = m.lead & ~second_byte_first;
        const std::uint64_t run_starts = lead & ~(lead << 1);
        const std::uint64_t even_starts = run_starts & even_bits;
        // Adding the start bit of a run that starts at an even position clears the run and sets
        // the bit after it: the bits that change cover that run and the byte after it.
        const std::uint64_t even_cover = (lead + even_starts) ^ lead;
        const std::uint64_t follows_lead = lead << 1;
        const std::uint64_t seconds = (follows_lead & even_cover & odd_bits) |
                                      (follows_lead & ~even_cover & even_bits) | second_byte_first;
        const std::uint64_t starts = ~seconds;
        // The last byte is a lead byte that starts a character: its second byte opens the next
        // block.
        second_byte_first = (lead & starts) >> 63;
        split = (m.lines.cr | m.lines.lf) & seconds;
        // Marks: their first byte at a start, followed by a mark's second byte (for the last bit,
        // the next byte).
        const std::uint64_t marks =
            m.first & starts & ((m.trail >> 1) | (is_trail(next) ? last_bit : 0));
        return marks | (with_terminators ? (m.angle & starts) : 0);
    }
}

template <encoding E, block_masks (*classify)(const unsigned char*)>
inline void find_with(const unsigned char* bytes, std::size_t blocks, std::size_t available,
                      bool with_terminators, std::uint64_t& second_byte_first,
                      std::uint64_t* candidates, line_bytes* lines) {
    // A local copy: through the reference, each block would wait for the store of the one before.
    std::uint64_t carried = second_byte_first;
    for (std::size_t i = 0; i < blocks; ++i) {
        const std::size_t after = 64 * (i + 1);
        const int next = available > after ? bytes[after] : -1;
        const int after_next = available > after + 1 ? bytes[after + 1] : -1;
        const block_masks m = classify(bytes + 64 * i);
        std::uint64_t split = 0;
        candidates[i] = candidates_of<E>(m, next, after_next, with_terminators, carried, split);
        if (lines != nullptr) {
            lines[i].cr = m.lines.cr;
            lines[i].lf = m.lines.lf;
            lines[i].nul = m.lines.nul;
            lines[i].split = split;
        }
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

inline __m128i equal(__m128i b, unsigned char byte) {
    return _mm_cmpeq_epi8(b, _mm_set1_epi8(static_cast<char>(byte)));
}

template <encoding E>
inline __m128i trails_sse2(__m128i b) {
    __m128i any = equal(b, mark_trails<E>[0]);
    for (std::size_t k = 1; k < mark_count; ++k)
        any = _mm_or_si128(any, equal(b, mark_trails<E>[k]));
    return any;
}

template <encoding E, bool Lines>
block_masks classify_sse2(const unsigned char* bytes) {
    __m128i lead[4], first[4], second[4], trail[4], angle[4], cr[4], lf[4], nul[4];
    for (int i = 0; i < 4; ++i) {
        const __m128i b =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + std::ptrdiff_t{16} * i));
        if constexpr (E == encoding::cp932) {
            // 81-9F and E0-FC, flipped by 0x20, are A1-BF and C0-DC: one unsigned range A1-DC,
            // which no other byte reaches.
            const __m128i flipped = _mm_sub_epi8(_mm_xor_si128(b, _mm_set1_epi8(0x20)),
                                                 _mm_set1_epi8(static_cast<char>(0xA1)));
            lead[i] = _mm_cmpeq_epi8(_mm_min_epu8(flipped, _mm_set1_epi8(0xDC - 0xA1)), flipped);
            second[i] = _mm_setzero_si128();
        } else {
            lead[i] = _mm_setzero_si128();
            second[i] = equal(b, utf8_mark_second);
        }
        first[i] = equal(b, mark_lead<E>);
        trail[i] = trails_sse2<E>(b);
        angle[i] = equal(b, '<');
        if constexpr (Lines) {
            cr[i] = equal(b, '\r');
            lf[i] = equal(b, '\n');
            nul[i] = equal(b, 0);
        }
    }
    block_masks m{bits(lead[0], lead[1], lead[2], lead[3]),
                  bits(first[0], first[1], first[2], first[3]),
                  bits(second[0], second[1], second[2], second[3]),
                  bits(trail[0], trail[1], trail[2], trail[3]),
                  bits(angle[0], angle[1], angle[2], angle[3]),
                  {}};
    if constexpr (Lines) {
        m.lines = {bits(cr[0], cr[1], cr[2], cr[3]), bits(lf[0], lf[1], lf[2], lf[3]),
                   bits(nul[0], nul[1], nul[2], nul[3])};
    }
    return m;
}
#endif

#if defined(BIDLOOM_FINDER_AVX2)
__attribute__((target("avx2"), always_inline)) inline std::uint64_t bits32(__m256i v) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(v)));
}

__attribute__((target("avx2"), always_inline)) inline __m256i equal32(__m256i b,
                                                                      unsigned char byte) {
    return _mm256_cmpeq_epi8(b, _mm256_set1_epi8(static_cast<char>(byte)));
}

// Where the marks' last bytes differ in their low four bits, one lookup by those bits and a
// comparison find them all (code page 932); otherwise each is compared (UTF-8).
template <encoding E>
inline constexpr bool trails_by_low_bits = [] {
    unsigned seen = 0;
    for (const unsigned char trail : mark_trails<E>) {
        const unsigned bit = 1U << (trail & 0x0F);
        if ((seen & bit) != 0) return false;
        seen |= bit;
    }
    return true;
}();

// For each value of the low four bits, the mark's last byte that has them, or a byte that has
// other ones.
template <encoding E>
inline constexpr std::array<unsigned char, 16> trail_of_low_bits = [] {
    std::array<unsigned char, 16> table{};
    for (std::size_t k = 0; k < table.size(); ++k) table[k] = static_cast<unsigned char>(k ^ 1);
    for (const unsigned char trail : mark_trails<E>) table[trail & 0x0F] = trail;
    return table;
}();

template <encoding E>
__attribute__((target("avx2"), always_inline)) inline __m256i trails_avx2(__m256i b) {
    if constexpr (trails_by_low_bits<E>) {
        constexpr std::array<unsigned char, 16> t = trail_of_low_bits<E>;
        const __m128i half = _mm_setr_epi8(
            static_cast<char>(t[0]), static_cast<char>(t[1]), static_cast<char>(t[2]),
            static_cast<char>(t[3]), static_cast<char>(t[4]), static_cast<char>(t[5]),
            static_cast<char>(t[6]), static_cast<char>(t[7]), static_cast<char>(t[8]),
            static_cast<char>(t[9]), static_cast<char>(t[10]), static_cast<char>(t[11]),
            static_cast<char>(t[12]), static_cast<char>(t[13]), static_cast<char>(t[14]),
            static_cast<char>(t[15]));
        const __m256i table = _mm256_broadcastsi128_si256(half);
        const __m256i low = _mm256_and_si256(b, _mm256_set1_epi8(0x0F));
        return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, low), b);
    } else {
        __m256i trail = equal32(b, mark_trails<E>[0]);
        for (std::size_t k = 1; k < mark_count; ++k) {
            trail = _mm256_or_si256(trail, equal32(b, mark_trails<E>[k]));
        }
        return trail;
    }
}

// `Angles`: whether the "<" are asked for.
template <encoding E, bool Lines, bool Angles>
__attribute__((target("avx2"), always_inline)) inline block_masks classify_avx2(
    const unsigned char* bytes) {
    block_masks m;
    for (int half = 0; half < 2; ++half) {
        const __m256i b =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + std::ptrdiff_t{32} * half));
        const __m256i trail = trails_avx2<E>(b);
        const int shift = 32 * half;
        if constexpr (E == encoding::cp932) {
            const __m256i flipped = _mm256_sub_epi8(_mm256_xor_si256(b, _mm256_set1_epi8(0x20)),
                                                    _mm256_set1_epi8(static_cast<char>(0xA1)));
            const __m256i lead =
                _mm256_cmpeq_epi8(_mm256_min_epu8(flipped, _mm256_set1_epi8(0xDC - 0xA1)), flipped);
            m.lead |= bits32(lead) << shift;
        } else {
            m.second |= bits32(equal32(b, utf8_mark_second)) << shift;
        }
        m.first |= bits32(equal32(b, mark_lead<E>)) << shift;
        m.trail |= bits32(trail) << shift;
        if constexpr (Angles) m.angle |= bits32(equal32(b, '<')) << shift;
        if constexpr (Lines) {
            m.lines.cr |= bits32(equal32(b, '\r')) << shift;
            m.lines.lf |= bits32(equal32(b, '\n')) << shift;
            m.lines.nul |= bits32(equal32(b, 0)) << shift;
        }
    }
    return m;
}

template <encoding E, bool Lines, bool Angles>
__attribute__((target("avx2"), always_inline)) inline void find_avx2_with(
    const unsigned char* bytes, std::size_t blocks, std::size_t available,
    std::uint64_t& second_byte_first, std::uint64_t* candidates, line_bytes* lines) {
    // A local copy: through the reference, each block would wait for the store of the one before.
    std::uint64_t carried = second_byte_first;
    for (std::size_t i = 0; i < blocks; ++i) {
        const std::size_t after = 64 * (i + 1);
        const int next = available > after ? bytes[after] : -1;
        const int after_next = available > after + 1 ? bytes[after + 1] : -1;
        const block_masks m = classify_avx2<E, Lines, Angles>(bytes + 64 * i);
        std::uint64_t split = 0;
        candidates[i] = candidates_of<E>(m, next, after_next, Angles, carried, split);
        if constexpr (Lines) {
            // Field by field: the compiler would copy the struct through its stack copy, 16 bytes
            // at a time, which waits for the two stores of 8 bytes before each load.
            lines[i].cr = m.lines.cr;
            lines[i].lf = m.lines.lf;
            lines[i].nul = m.lines.nul;
            lines[i].split = split;
        }
    }
    second_byte_first = carried;
}

template <encoding E, bool Lines>
__attribute__((target("avx2"))) void find_avx2(const unsigned char* bytes, std::size_t blocks,
                                               std::size_t available, bool with_terminators,
                                               std::uint64_t& second_byte_first,
                                               std::uint64_t* candidates, line_bytes* lines) {
    if (with_terminators) {
        find_avx2_with<E, Lines, true>(bytes, blocks, available, second_byte_first, candidates,
                                       lines);
    } else {
        find_avx2_with<E, Lines, false>(bytes, blocks, available, second_byte_first, candidates,
                                        lines);
    }
}
#endif

using finder = void (*)(const unsigned char*, std::size_t, std::size_t, bool, std::uint64_t&,
                        std::uint64_t*, line_bytes*);

template <encoding E, bool Lines>
void find_baseline(const unsigned char* bytes, std::size_t blocks, std::size_t available,
                   bool with_terminators, std::uint64_t& second_byte_first,
                   std::uint64_t* candidates, line_bytes* lines) {
#if defined(__SSE2__)
    find_with<E, classify_sse2<E, Lines>>(bytes, blocks, available, with_terminators,
                                          second_byte_first, candidates, lines);
#else
    find_with<E, classify_plainly<E>>(bytes, blocks, available, with_terminators, second_byte_first,
                                      candidates, lines);
#endif
}

// The best the processor has, chosen once.
template <encoding E, bool Lines>
finder chosen_finder() {
#if defined(BIDLOOM_FINDER_AVX2)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return find_avx2<E, Lines>;
#endif
    return find_baseline<E, Lines>;
}

}  // namespace

template <encoding E>
void find_candidates(const unsigned char* bytes, std::size_t blocks, std::size_t available,
                     bool with_terminators, std::uint64_t& second_byte_first,
                     std::uint64_t* candidates) {
    static const finder best = chosen_finder<E, false>();
    best(bytes, blocks, available, with_terminators, second_byte_first, candidates, nullptr);
}

template <encoding E>
void find_candidates_and_lines(const unsigned char* bytes, std::size_t blocks,
                               std::size_t available, std::uint64_t& second_byte_first,
                               std::uint64_t* candidates, line_bytes* lines) {
    static const finder best = chosen_finder<E, true>();
    best(bytes, blocks, available, false, second_byte_first, candidates, lines);
}

template <encoding E>
std::size_t finder_ways() {
    return chosen_finder<E, false>() == find_baseline<E, false> ? 1 : 2;
}

template <encoding E>
void find_candidates_by(std::size_t way, const unsigned char* bytes, std::size_t blocks,
                        std::size_t available, bool with_terminators,
                        std::uint64_t& second_byte_first, std::uint64_t* candidates,
                        line_bytes* lines) {
    const finder chosen = lines != nullptr
                              ? (way == 0 ? find_baseline<E, true> : chosen_finder<E, true>())
                              : (way == 0 ? find_baseline<E, false> : chosen_finder<E, false>());
    chosen(bytes, blocks, available, with_terminators, second_byte_first, candidates, lines);
}

template <encoding E>
void find_candidates_plainly(const unsigned char* bytes, std::size_t blocks, std::size_t available,
                             bool with_terminators, std::uint64_t& second_byte_first,
                             std::uint64_t* candidates, line_bytes* lines) {
    // The character starts by a walk, one character after the other; in UTF-8 a mark is its bytes
    // wherever they stand.
    constexpr std::string_view first_mark = reading<E>::bytes(marks[0]);
    for (std::size_t i = 0; i < blocks; ++i) {
        std::uint64_t found = 0;
        std::uint64_t starts = 0;
        std::size_t at = E == encoding::cp932 && second_byte_first != 0 ? 1 : 0;
        const unsigned char* block = bytes + 64 * i;
        const std::size_t left = available - 64 * i;
        while (at < 64) {
            const unsigned char byte = block[at];
            bool mark = at + mark_size<E> <= left && is_mark_trail<E>(block[at + mark_size<E> - 1]);
            for (std::size_t k = 0; k + 1 < mark_size<E> && mark; ++k) {
                mark = block[at + k] == static_cast<unsigned char>(first_mark[k]);
            }
            if (mark || (with_terminators && byte == '<')) found |= std::uint64_t{1} << at;
            starts |= std::uint64_t{1} << at;
            at += E == encoding::cp932 && is_lead_byte(byte) ? std::size_t{2} : std::size_t{1};
        }
        second_byte_first = at > 64 ? 1 : 0;
        candidates[i] = found;
        if (lines != nullptr) {
            lines[i] = {};
            for (std::size_t k = 0; k < 64; ++k) {
                const std::uint64_t bit = std::uint64_t{1} << k;
                if (block[k] == '\r') lines[i].cr |= bit;
                if (block[k] == '\n') lines[i].lf |= bit;
                if (block[k] == 0) lines[i].nul |= bit;
            }
            lines[i].split = (lines[i].cr | lines[i].lf) & ~starts;
        }
    }
}

#define BIDLOOM_FINDER_FOR(E)                                                                      \
    template void find_candidates<E>(const unsigned char*, std::size_t, std::size_t, bool,         \
                                     std::uint64_t&, std::uint64_t*);                              \
    template std::size_t finder_ways<E>();                                                         \
    template void find_candidates_and_lines<E>(const unsigned char*, std::size_t, std::size_t,     \
                                               std::uint64_t&, std::uint64_t*, line_bytes*);       \
    template void find_candidates_by<E>(std::size_t, const unsigned char*, std::size_t,            \
                                        std::size_t, bool, std::uint64_t&, std::uint64_t*,         \
                                        line_bytes*);                                              \
    template void find_candidates_plainly<E>(const unsigned char*, std::size_t, std::size_t, bool, \
                                             std::uint64_t&, std::uint64_t*, line_bytes*);
BIDLOOM_FINDER_FOR(encoding::cp932)
BIDLOOM_FINDER_FOR(encoding::utf8)
#undef BIDLOOM_FINDER_FOR

}  // namespace bidloom::text::detail
