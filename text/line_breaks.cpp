#include "text/line_breaks.hpp"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/tags.hpp"

namespace bidloom::text {

namespace {

constexpr std::size_t block = 16;
constexpr std::size_t terminator_size = text::line_terminator.size();
// Each CR LF grows by "<BR>", a block holds at most eight of them, and the rest of a block after a
// CR LF is stored as a whole block behind it.
constexpr std::size_t block_growth = 2 * block + (block / 2) * 4 + terminator_size;

// Copies and searches in one go: each block of the text is stored to the output as it is loaded,
// and where it holds a CR LF the terminator is written over the CR and the rest of the block goes
// in behind it. CR and LF are never second bytes of a code page 932 character, so a plain byte
// search is exact. Input byte j of the current line sits at output byte j + shift.
template <class Buffer>
void convert_into(std::string_view text, Buffer& result) {
    const char* in = text.data();
    const std::size_t size = text.size();
    // Listing lines are rarely shorter than 32 bytes; the buffer grows if they are.
    result.resize(size + size / 8 + block_growth);
    std::size_t shift = 0;
    auto room = [&](std::size_t at, std::size_t more) {
        if (at + more > result.size()) result.resize(std::max(result.size() * 2, at + more));
        return result.data();
    };
    auto end_line = [&](char* out, std::size_t lf) {
        std::memcpy(out + lf - 1 + shift, text::line_terminator.data(), terminator_size);
        shift += terminator_size - 2;
    };

    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i lf_bytes = _mm_set1_epi8('\n');
    for (; i + block <= size; i += block) {
        char* out = room(i + shift, block_growth);
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + shift), bytes);
        unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf_bytes)));
        while (hits != 0) {
            const std::size_t lf = i + static_cast<std::size_t>(__builtin_ctz(hits));
            hits &= hits - 1;
            if (lf == 0 || in[lf - 1] != '\r') continue;
            end_line(out, lf);
            // The rest of the block goes in behind the terminator: as one block where the text
            // reaches that far (the bytes past the block are written again later).
            if (lf + 1 + block <= size) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + lf + 1 + shift),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + lf + 1)));
            } else {
                std::memcpy(out + lf + 1 + shift, in + lf + 1, i + block - (lf + 1));
            }
        }
    }
#endif
    for (; i < size; ++i) {
        char* out = room(i + shift, 1 + terminator_size);
        out[i + shift] = in[i];
        if (in[i] == '\n' && i > 0 && in[i - 1] == '\r') end_line(out, i);
    }
    std::size_t used = size + shift;
    if (size > 0 && !text.ends_with("\r\n")) {
        std::memcpy(room(used, terminator_size) + used, text::line_terminator.data(),
                    terminator_size);
        used += terminator_size;
    }
    result.resize(used);
}

}  // namespace

std::string convert_line_breaks(std::string_view text) {
    std::string result;
    convert_into(text, result);
    return result;
}

void convert_line_breaks_into(std::string_view text, byte_buffer& result) {
    convert_into(text, result);
}

}  // namespace bidloom::text
