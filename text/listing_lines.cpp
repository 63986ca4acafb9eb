#include "text/listing_lines.hpp"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bidloom::text {

namespace {

constexpr char cr = '\x0D';
constexpr char lf = '\x0A';
constexpr char nul = '\x00';
constexpr char end_of_file_mark = '\x1A';

bool is_line_rule_byte(char byte) {
    return byte == cr || byte == lf || byte == nul;
}

}  // namespace

std::size_t find_line_rule_byte(std::string_view bytes, std::size_t from) {
    const char* in = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t at = from;
#if defined(__SSE2__)
    const __m128i crs = _mm_set1_epi8(cr);
    const __m128i lfs = _mm_set1_epi8(lf);
    const __m128i nuls = _mm_setzero_si128();
    for (; at + 16 <= size; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, crs), _mm_cmpeq_epi8(block, lfs)),
                         _mm_cmpeq_epi8(block, nuls));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0) return at + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    for (; at < size; ++at) {
        if (is_line_rule_byte(in[at])) return at;
    }
    return size;
}

bool append_file_lines(std::string_view bytes, std::string_view line_end, byte_buffer& out) {
    // A 0x1A in the last place is no text; what is left is the text, and without it, no lines.
    if (bytes.ends_with(end_of_file_mark)) bytes.remove_suffix(1);
    if (bytes.empty()) return false;

    const char* in = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t used = out.size();
    // Text bytes never grow; each line end may grow to `line_end`. The room is checked at each one.
    out.resize(used + size + size / 8 + line_end.size() * 2);
    auto put = [&](const char* from, std::size_t length) {
        if (length == 0) return;
        std::memcpy(out.data() + used, from, length);
        used += length;
    };
    auto end_line = [&](std::size_t rest) {
        if (used + rest + line_end.size() * 2 > out.size()) {
            out.resize(std::max(out.size() * 2, used + rest + line_end.size() * 2));
        }
        put(line_end.data(), line_end.size());
    };

    std::size_t at = 0;
    while (at < size) {
        const std::size_t hit = find_line_rule_byte(bytes, at);
        put(in + at, hit - at);
        if (hit == size) break;
        at = hit + 1;
        if (in[hit] == nul) continue;
        // A line ends at CR LF, at a lone CR and at a lone LF.
        if (in[hit] == cr && at < size && in[at] == lf) ++at;
        end_line(size - at);
    }
    // The end of the text ends its last line; after a line end it starts none.
    if (in[size - 1] != cr && in[size - 1] != lf) end_line(0);
    out.resize(used);
    return true;
}

}  // namespace bidloom::text
