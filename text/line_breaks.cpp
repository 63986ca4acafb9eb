#include "text/line_breaks.hpp"

#include <cstdint>
#include <cstring>

#include <algorithm>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

#include "text/line_break_ways.hpp"
#include "text/string_builder.hpp"
#include "text/tags.hpp"

namespace bidloom::text {

namespace {

constexpr std::size_t chunk = 64;
constexpr std::size_t terminator_size = text::line_terminator.size();
constexpr std::size_t growth = terminator_size - 2;  // each CR LF grows by "<BR>"
// The conversion of a chunk writes up to a chunk past the end of what it converts, that of a line
// up to `line_reach` bytes (below).
constexpr std::size_t slack = 2 * chunk + terminator_size + 8;

// CR and LF are never second bytes of a code page 932 character, so a plain byte search is exact.
#if defined(__SSE2__)
inline std::uint64_t mask_of(const char* bytes, char wanted) {
    const __m128i w = _mm_set1_epi8(wanted);
    std::uint64_t m = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i b =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + std::ptrdiff_t{16} * k));
        m |= static_cast<std::uint64_t>(
                 static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, w))))
             << (16 * k);
    }
    return m;
}
inline void copy_chunk(char* to, const char* from) {
    for (int k = 0; k < 4; ++k) {
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(to + std::ptrdiff_t{16} * k),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + std::ptrdiff_t{16} * k)));
    }
}
#else
inline std::uint64_t mask_of(const char* bytes, char wanted) {
    std::uint64_t m = 0;
    for (std::size_t k = 0; k < chunk; ++k) {
        if (bytes[k] == wanted) m |= std::uint64_t{1} << k;
    }
    return m;
}
inline void copy_chunk(char* to, const char* from) {
    std::memcpy(to, from, chunk);
}
#endif

// The LF bytes of the whole chunk at `at` that follow a CR (the byte before the chunk included).
inline std::uint64_t line_ends_of(const char* in, std::size_t at) {
    const std::uint64_t carry = at > 0 && in[at - 1] == '\r' ? 1 : 0;
    return mask_of(in + at, '\n') & ((mask_of(in + at, '\r') << 1) | carry);
}

// Converts the whole chunks of text[from, to) into `out`, which has room for their result and
// `slack` bytes more; the number of bytes written. Each chunk is stored as it is, and where it
// holds a CR LF the terminator is written over the CR and the rest of the chunk goes in behind it.
std::size_t convert_chunks(std::string_view text, std::size_t from, std::size_t to, char* out) {
    const char* in = text.data();
    const std::size_t size = text.size();
    std::size_t written = 0;
    for (std::size_t i = from; i < to; i += chunk) {
        copy_chunk(out + written, in + i);
        std::uint64_t ends = line_ends_of(in, i);
        char* const base = out + written;  // input byte i + j sits at base[j + shift]
        std::size_t shift = 0;
        while (ends != 0) {
            const auto lf = static_cast<std::size_t>(__builtin_ctzll(ends));
            ends &= ends - 1;
            // The CR may be the last byte of the chunk before, already written at base[-1].
            std::memcpy(base + lf + shift - 1, text::line_terminator.data(), terminator_size);
            shift += growth;
            if (i + lf + 1 + chunk <= size) {
                copy_chunk(base + lf + 1 + shift, in + i + lf + 1);
            } else {
                std::memcpy(base + lf + 1 + shift, in + i + lf + 1, chunk - lf - 1);
            }
        }
        written += chunk + shift;
    }
    return written;
}

// The bytes after the last whole chunk, and the terminator that ends a text without one.
std::size_t convert_rest(std::string_view text, std::size_t from, char* out) {
    const char* in = text.data();
    const std::size_t size = text.size();
    std::size_t written = 0;
    for (std::size_t i = from; i < size; ++i) {
        if (in[i] == '\n' && i > 0 && in[i - 1] == '\r') {
            std::memcpy(out + written - 1, text::line_terminator.data(), terminator_size);
            written += growth + 1;
        } else {
            out[written++] = in[i];
        }
    }
    if (size > 0 && !text.ends_with("\r\n")) {
        std::memcpy(out + written, text::line_terminator.data(), terminator_size);
        written += terminator_size;
    }
    return written;
}

// Lines are copied whole, in stores of a fixed size that may run past the line's end (the next
// line, or the terminator, is written over the excess): a line of up to `line_reach` bytes takes
// no branch on its length. Its CR LF positions are found first for a piece of the text, so that
// the copying does not wait on the search.
constexpr std::size_t line_reach = 128;
// Half a piece (below) ahead of the search, measured best on listings of a MiB or more.
constexpr std::size_t prefetch_distance = 2048;
// About as far ahead in the result, measured best at 1 MiB.
constexpr std::size_t result_prefetch_distance = 2048;

// The terminator as the bytes of a number, stored in one piece (two more bytes go with it).
constexpr std::uint64_t terminator_bytes = [] {
    std::uint64_t bytes = 0;
    for (std::size_t i = terminator_size; i-- > 0;) {
        bytes = bytes << 8 | static_cast<unsigned char>(text::line_terminator[i]);
    }
    return bytes;
}();

namespace plain_way {
#define BIDLOOM_LINES_WAY inline
constexpr std::size_t store = 32;
inline std::uint64_t line_ends(const char* in, std::size_t at) {
    return line_ends_of(in, at);
}
inline void copy_store(char* to, const char* from) {
    std::memcpy(to, from, store);
}
#include "line_breaks_lines.inc"  // NOLINT(bugprone-suspicious-include)
#undef BIDLOOM_LINES_WAY
}  // namespace plain_way

std::size_t convert_lines_plainly(std::string_view text, std::size_t from, std::size_t to,
                                  char* out, std::size_t& done) {
    return plain_way::convert_lines(text, from, to, out, done);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define BIDLOOM_LINE_BREAKS_WIDE 1
// Thirty-two bytes to a register, where the processor has AVX2.
namespace avx2_way {
#define BIDLOOM_LINES_WAY __attribute__((target("avx2,bmi"), always_inline)) inline
constexpr std::size_t store = 32;
BIDLOOM_LINES_WAY std::uint64_t bits(__m256i v) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(v)));
}
// Every LF: whether a CR is before it is asked per line.
BIDLOOM_LINES_WAY std::uint64_t line_ends(const char* in, std::size_t at) {
    const __m256i lf_bytes = _mm256_set1_epi8('\n');
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + at));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + at + 32));
    return bits(_mm256_cmpeq_epi8(low, lf_bytes)) | bits(_mm256_cmpeq_epi8(high, lf_bytes)) << 32;
}
BIDLOOM_LINES_WAY void copy_store(char* to, const char* from) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
}
#include "line_breaks_lines.inc"  // NOLINT(bugprone-suspicious-include)
#undef BIDLOOM_LINES_WAY
}  // namespace avx2_way

__attribute__((target("avx2,bmi"))) std::size_t convert_lines_avx2(std::string_view text,
                                                                   std::size_t from, std::size_t to,
                                                                   char* out, std::size_t& done) {
    return avx2_way::convert_lines(text, from, to, out, done);
}

// The whole chunk to a register, where the processor has AVX-512 for bytes: half the loads,
// comparisons and stores.
namespace avx512_way {
#define BIDLOOM_LINES_WAY __attribute__((target("avx512f,avx512bw,bmi"), always_inline)) inline
constexpr std::size_t store = 64;
// Every LF, as with AVX2.
BIDLOOM_LINES_WAY std::uint64_t line_ends(const char* in, std::size_t at) {
    return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(in + at), _mm512_set1_epi8('\n'));
}
BIDLOOM_LINES_WAY void copy_store(char* to, const char* from) {
    _mm512_storeu_si512(to, _mm512_loadu_si512(from));
}
#include "line_breaks_lines.inc"  // NOLINT(bugprone-suspicious-include)
#undef BIDLOOM_LINES_WAY
}  // namespace avx512_way

__attribute__((target("avx512f,avx512bw,bmi"))) std::size_t convert_lines_avx512(
    std::string_view text, std::size_t from, std::size_t to, char* out, std::size_t& done) {
    return avx512_way::convert_lines(text, from, to, out, done);
}
#endif

// Converts the lines of text[from, to) into `out`, which has room for the result and `slack` bytes
// more; the number of bytes written. `done` receives the start of the first line not converted.
using lines_way = std::size_t (*)(std::string_view, std::size_t, std::size_t, char*, std::size_t&);

std::size_t convert_chunks_plainly(std::string_view text, std::size_t from, std::size_t to,
                                   char* out, std::size_t& done) {
    const std::size_t whole = from + (to - from) / chunk * chunk;
    done = whole;
    return convert_chunks(text, from, whole, out);
}

// The ways that this build has and the processor can run, the baseline first and the best last.
struct way_list {
    lines_way ways[3] = {convert_lines_plainly};
    std::size_t count = 1;
};

const way_list& runnable_ways() {
    static const way_list list = [] {
        way_list found;
#if defined(BIDLOOM_LINE_BREAKS_WIDE)
        __builtin_cpu_init();
        if (__builtin_cpu_supports("bmi") && __builtin_cpu_supports("avx2")) {
            found.ways[found.count++] = convert_lines_avx2;
            if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) {
                found.ways[found.count++] = convert_lines_avx512;
            }
        }
#endif
        return found;
    }();
    return list;
}

lines_way best_way() {
    return runnable_ways().ways[runnable_ways().count - 1];
}

// The result grows in steps of a piece of the text, room for the most it can become made first.
constexpr std::size_t piece = 4096;
constexpr std::size_t piece_room = piece + (piece / 2) * growth + slack;

// Converts `text` piece by piece in `way`: `convert_piece(room, convert)` calls `convert` with a
// place that has `room` bytes, and takes the number of bytes written there as the next part of the
// result.
template <class PieceSink>
void convert_pieces(std::string_view text, lines_way way, PieceSink convert_piece) {
    const std::size_t size = text.size();
    std::size_t at = 0;
    std::size_t length = piece;  // longer where a line is longer
    while (at < size) {
        const std::size_t to = size - at > length ? at + length : size;
        std::size_t done = at;
        convert_piece((to - at) * 3 + slack,
                      [&](char* out) { return way(text, at, to, out, done); });
        if (done == at) {
            if (to == size) break;
            length *= 2;
            continue;
        }
        length = piece;
        at = done;
    }
    // The rest: the chunk way, then one byte at a time.
    convert_piece((size - at) * 3 + slack + terminator_size, [&](char* out) {
        std::size_t done = at;
        const std::size_t written = convert_chunks_plainly(text, at, size, out, done);
        return written + convert_rest(text, done, out + written);
    });
}

// Listing lines are rarely shorter than 32 bytes; the result grows if they are.
std::size_t first_room(std::size_t size) {
    return size + size / 8 + piece_room;
}

void convert_into(std::string_view text, byte_buffer& result) {
    static const lines_way way = best_way();
    result.resize(first_room(text.size()));
    std::size_t used = 0;
    convert_pieces(text, way, [&](std::size_t room, auto convert) {
        if (used + room > result.size()) result.resize(used + room);
        used += convert(result.data() + used);
    });
    result.resize(used);
}

// Where the builder's room is short of a piece's, the piece is converted in a small buffer that
// stays in cache, and put.
std::string convert_into(std::string_view text, lines_way way) {
    constexpr std::size_t scratch_room = piece * 3 + slack + terminator_size;
    thread_local std::unique_ptr<char[]> kept;
    thread_local std::size_t kept_room = 0;
    string_builder result(first_room(text.size()));
    convert_pieces(text, way, [&](std::size_t room, auto convert) {
        if (char* out = result.room_for(room)) {
            result.commit(convert(out));
            return;
        }
        if (room > kept_room) {
            const std::size_t larger = std::max(room, scratch_room);
            kept = std::make_unique_for_overwrite<char[]>(larger);
            kept_room = larger;
        }
        result.put(kept.get(), convert(kept.get()));
    });
    // Only the room of ordinary pieces stays from one call to the next, not that of a long line.
    if (kept_room > 4 * scratch_room) {
        kept.reset();
        kept_room = 0;
    }
    return result.take();
}

}  // namespace

std::string convert_line_breaks(std::string_view text) {
    static const lines_way way = best_way();
    return convert_into(text, way);
}

void convert_line_breaks_into(std::string_view text, byte_buffer& result) {
    convert_into(text, result);
}

namespace detail {

std::size_t line_break_ways() {
    return runnable_ways().count;
}

std::string convert_line_breaks_by(std::size_t way, std::string_view text) {
    return convert_into(text, runnable_ways().ways[way]);
}

}  // namespace detail

}  // namespace bidloom::text
