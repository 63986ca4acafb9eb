#include "text/utf8.hpp"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

namespace bidloom::text {

namespace {

constexpr std::size_t none = std::string_view::npos;

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed sequence of two to four bytes at `at`, or 0.
std::size_t sequence_at(const unsigned char* in, std::size_t size, std::size_t at) {
    const unsigned char lead = in[at];
    const std::size_t left = size - at;
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // not below U+0800
        if (lead == 0xED) high = 0x9F;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // above U+FFFF
        if (lead == 0xF4) high = 0x8F;  // at most U+10FFFF
    } else {
        return 0;
    }
    if (left < length || in[at + 1] < low || in[at + 1] > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (!is_continuation(in[at + k])) return 0;
    }
    return length;
}

// Checks the characters from `at`, a character start, one at a time up to `until` (or past it,
// to the end of the character there); returns where it stopped, or npos at a fault, whose offset
// goes to `fault`.
std::size_t check_characters(const unsigned char* in, std::size_t size, std::size_t at,
                             std::size_t until, std::size_t& fault) {
    fault = at;
    while (at < until && at < size) {
        fault = at;
        const unsigned char lead = in[at];
        if (lead < 0x80) {
            ++at;
            continue;
        }
        const std::size_t left = size - at;
        if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED) {
            // Three bytes, the most of Japanese text: any two continuation bytes.
            if (left < 3 || !is_continuation(in[at + 1]) || !is_continuation(in[at + 2])) {
                return none;
            }
            at += 3;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            if (left < 2 || !is_continuation(in[at + 1])) return none;
            at += 2;
        } else if (lead == 0xE0 || lead == 0xED) {
            // Not below U+0800, and no surrogate.
            if (left < 3 || !is_continuation(in[at + 2])) return none;
            const unsigned char second = in[at + 1];
            if (lead == 0xE0 ? (second < 0xA0 || second > 0xBF)
                             : (second < 0x80 || second > 0x9F)) {
                return none;
            }
            at += 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            // Above U+FFFF and at most U+10FFFF.
            if (left < 4 || !is_continuation(in[at + 2]) || !is_continuation(in[at + 3])) {
                return none;
            }
            const unsigned char second = in[at + 1];
            const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
            const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
            if (second < low || second > high) return none;
            at += 4;
        } else {
            return none;
        }
    }
    return at;
}

}  // namespace

std::size_t first_utf8_fault(std::string_view bytes) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t at = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time where they hold only ASCII and characters of two or three bytes
    // whose second byte may be any continuation byte: then the continuation bytes must be just
    // those that the lead bytes ask for, counting those asked for by the block before.
    unsigned carry = 0;  // continuation bytes asked for at the start of the next block
    auto equal = [](__m128i v, int byte) {
        return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(byte)));
    };
    auto bits = [](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); };
    // The lead byte of the character that goes on at `to`; the bytes before are well-formed.
    auto lead_before = [&](std::size_t to) {
        std::size_t from = to - 1;
        while (is_continuation(in[from])) --from;
        return from;
    };
    while (at + 16 <= size) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        const unsigned high = bits(v);
        if (high == 0 && carry == 0) {
            at += 16;
            continue;
        }
        const __m128i top = _mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xF0)));
        const unsigned closer_look = bits(_mm_or_si128(
            _mm_or_si128(equal(v, 0xC0), equal(v, 0xC1)),
            _mm_or_si128(_mm_or_si128(equal(v, 0xE0), equal(v, 0xED)), equal(top, 0xF0))));
        const unsigned continuations =
            bits(equal(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xC0))), 0x80));
        const unsigned three = bits(equal(top, 0xE0));
        const unsigned leads = high & ~continuations;  // C2-DF and E1-EF here
        const unsigned asked = carry | leads << 1 | three << 2;
        if (closer_look != 0 || (asked & 0xFFFF) != continuations) {
            // One character at a time from the character that the block's first byte belongs
            // to, up to the first character start at or past the block's end.
            const std::size_t from = carry != 0 ? lead_before(at) : at;
            std::size_t fault = 0;
            at = check_characters(in, size, from, at + 16, fault);
            if (at == none) return fault;
            carry = 0;
            continue;
        }
        carry = asked >> 16;
        at += 16;
    }
    // The last character that the blocks began, from its lead byte.
    if (carry != 0) at = lead_before(at);
#endif
    std::size_t fault = 0;
    return check_characters(in, size, at, size, fault) == none ? fault : none;
}

#if defined(__SSE2__)
namespace {

// Sums of byte lanes, kept in lanes of 8 bits for up to 63 steps of at most 4, then added up.
class lane_sum {
  public:
    void add(__m128i bytes) {
        lanes_ = _mm_add_epi8(lanes_, bytes);
        if (++steps_ == 63) flush();
    }
    std::size_t total() {
        flush();
        return total_;
    }

  private:
    void flush() {
        const __m128i sums = _mm_sad_epu8(lanes_, _mm_setzero_si128());
        total_ += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
                  static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
        lanes_ = _mm_setzero_si128();
        steps_ = 0;
    }
    __m128i lanes_ = _mm_setzero_si128();
    int steps_ = 0;
    std::size_t total_ = 0;
};

}  // namespace
#endif

std::size_t count_bytes_from(std::string_view bytes, unsigned char least) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t count = 0;
    std::size_t at = 0;
#if defined(__SSE2__)
    lane_sum sum;
    const __m128i one = _mm_set1_epi8(1);
    const __m128i floor = _mm_set1_epi8(static_cast<char>(least));
    for (; at + 16 <= bytes.size(); at += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        sum.add(_mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, floor), v), one));
    }
    count = sum.total();
#endif
    for (; at < bytes.size(); ++at) count += in[at] >= least ? 1 : 0;
    return count;
}

std::size_t count_high_bytes(std::string_view bytes) {
    return count_bytes_from(bytes, 0x80);
}

utf8_share share_of_well_formed(std::string_view bytes) {
    const std::size_t high = count_high_bytes(bytes);
    return {high, high, count_bytes_from(bytes, 0xE0)};
}

namespace {

// The share from `at` on, one byte at a time.
utf8_share measure_plainly(const unsigned char* in, std::size_t size, std::size_t at) {
    utf8_share share;
    for (; at < size; ++at) {
        if (in[at] < 0x80) continue;
        ++share.high_bytes;
        const std::size_t length = sequence_at(in, size, at);
        share.in_sequences += length;
        share.long_sequences += length >= 3 ? 1 : 0;
    }
    return share;
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define BIDLOOM_UTF8_AVX2 1
#define BIDLOOM_AVX2 __attribute__((target("avx2"), always_inline)) inline

BIDLOOM_AVX2 __m256i bytes_of(int value) {
    return _mm256_set1_epi8(static_cast<char>(value));
}
BIDLOOM_AVX2 __m256i in_range(__m256i v, int low, int high) {
    const __m256i above = _mm256_sub_epi8(v, bytes_of(low));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(above, bytes_of(high - low)), above);
}
BIDLOOM_AVX2 __m256i continuation(__m256i v) {
    return _mm256_cmpeq_epi8(_mm256_and_si256(v, bytes_of(0xC0)), bytes_of(0x80));
}
BIDLOOM_AVX2 __m256i load32(const unsigned char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

BIDLOOM_AVX2 unsigned bits_of(__m256i mask) {
    return static_cast<unsigned>(_mm256_movemask_epi8(mask));
}

// The same as the baseline below, thirty-two places at a time, where the processor has AVX2: each
// length's lead bytes as a mask, counted. Every continuation byte is 80-BF, so that the ranges of
// a second byte (A0-BF after E0, 80-9F after ED, 90-BF after F0, 80-8F after F4) are told by its
// bits 5 and 4 alone.
__attribute__((target("avx2,popcnt"))) void measure_avx2(const unsigned char* in, std::size_t size,
                                                         utf8_share& share) {
    // Sums of their own, which no store through `in` may change, kept in registers.
    std::size_t high_bytes = 0;
    std::size_t in_sequences = 0;
    std::size_t long_sequences = 0;
    std::size_t at = 0;
    for (; at + 32 + 3 <= size; at += 32) {
        const __m256i v0 = load32(in + at);
        const unsigned high = bits_of(v0);
        if (high == 0) continue;
        high_bytes += static_cast<std::size_t>(__builtin_popcount(high));
        const __m256i v1 = load32(in + at + 1);
        const __m256i c1 = continuation(v1);
        const __m256i c12 = _mm256_and_si256(c1, continuation(load32(in + at + 2)));
        const unsigned two = bits_of(_mm256_and_si256(in_range(v0, 0xC2, 0xDF), c1));
        const __m256i upper_half = _mm256_cmpeq_epi8(_mm256_and_si256(v1, bytes_of(0x20)),
                                                     bytes_of(0x20));  // A0-BF
        const __m256i short_of_three =
            _mm256_or_si256(_mm256_andnot_si256(upper_half, _mm256_cmpeq_epi8(v0, bytes_of(0xE0))),
                            _mm256_and_si256(upper_half, _mm256_cmpeq_epi8(v0, bytes_of(0xED))));
        const unsigned three = bits_of(
            _mm256_andnot_si256(short_of_three, _mm256_and_si256(in_range(v0, 0xE0, 0xEF), c12)));
        const __m256i low_quarter = _mm256_cmpeq_epi8(_mm256_and_si256(v1, bytes_of(0x30)),
                                                      _mm256_setzero_si256());  // 80-8F
        const __m256i out_of_four = _mm256_or_si256(
            _mm256_and_si256(low_quarter, _mm256_cmpeq_epi8(v0, bytes_of(0xF0))),
            _mm256_andnot_si256(low_quarter, _mm256_cmpeq_epi8(v0, bytes_of(0xF4))));
        const unsigned four = bits_of(_mm256_andnot_si256(
            out_of_four, _mm256_and_si256(_mm256_and_si256(in_range(v0, 0xF0, 0xF4), c12),
                                          continuation(load32(in + at + 3)))));
        const auto threes = static_cast<std::size_t>(__builtin_popcount(three));
        const auto fours = static_cast<std::size_t>(__builtin_popcount(four));
        in_sequences +=
            2 * static_cast<std::size_t>(__builtin_popcount(two)) + 3 * threes + 4 * fours;
        long_sequences += threes + fours;
    }
    share = {high_bytes, in_sequences, long_sequences};
    share += measure_plainly(in, size, at);
}
// The bound below, thirty-two places at a time: each byte's weight looked up by its high half.
__attribute__((target("avx2,popcnt"))) utf8_share bound_avx2(const unsigned char* in,
                                                             std::size_t size) {
    const __m256i weights = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 3, 4,  //
                                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 3, 4);
    const __m256i low_half = bytes_of(0x0F);
    __m256i sums = _mm256_setzero_si256();
    std::size_t high = 0;
    std::size_t at = 0;
    for (; at + 32 <= size; at += 32) {
        const __m256i v = load32(in + at);
        high += static_cast<std::size_t>(__builtin_popcount(bits_of(v)));
        const __m256i weight =
            _mm256_shuffle_epi8(weights, _mm256_and_si256(_mm256_srli_epi16(v, 4), low_half));
        sums = _mm256_add_epi64(sums, _mm256_sad_epu8(weight, _mm256_setzero_si256()));
    }
    alignas(32) std::uint64_t parts[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(parts), sums);
    std::size_t bound = 0;
    for (const std::uint64_t part : parts) bound += static_cast<std::size_t>(part);
    for (; at < size; ++at) {
        high += in[at] >> 7;
        bound += utf8_bound_weight(in[at]);
    }
    return {high, bound, 0};
}
#undef BIDLOOM_AVX2
#endif

}  // namespace

utf8_share utf8_share_bound(std::string_view bytes) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
#if defined(BIDLOOM_UTF8_AVX2)
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    if (avx2) return bound_avx2(in, bytes.size());
#endif
    utf8_share bound;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        bound.high_bytes += in[at] >> 7;
        bound.in_sequences += utf8_bound_weight(in[at]);
    }
    return bound;
}

utf8_share measure_utf8(std::string_view bytes) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
#if defined(BIDLOOM_UTF8_AVX2)
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    utf8_share share;
    if (avx2) {
        measure_avx2(in, size, share);
        return share;
    }
#endif
    std::size_t at = 0;
#if defined(__SSE2__)
    // A lead byte is never a continuation byte, so the sequences never overlap: each is counted
    // where its lead byte stands, by its length, sixteen places at a time.
    auto load = [&](std::size_t from) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + from));
    };
    auto byte = [](int value) { return _mm_set1_epi8(static_cast<char>(value)); };
    auto in_range = [&](__m128i v, int low, int high) {
        const __m128i above = _mm_sub_epi8(v, byte(low));
        return _mm_cmpeq_epi8(_mm_min_epu8(above, byte(high - low)), above);
    };
    lane_sum high;
    lane_sum good;
    lane_sum longer;
    for (; at + 16 + 3 <= size; at += 16) {
        const __m128i v0 = load(at);
        if (_mm_movemask_epi8(v0) == 0) continue;
        high.add(_mm_and_si128(_mm_cmplt_epi8(v0, _mm_setzero_si128()), byte(1)));
        const __m128i v1 = load(at + 1);
        const __m128i v2 = load(at + 2);
        const __m128i v3 = load(at + 3);
        const __m128i c1 = in_range(v1, 0x80, 0xBF);
        const __m128i c2 = in_range(v2, 0x80, 0xBF);
        const __m128i c3 = in_range(v3, 0x80, 0xBF);
        auto is = [&](int value) { return _mm_cmpeq_epi8(v0, byte(value)); };
        const __m128i two = _mm_and_si128(in_range(v0, 0xC2, 0xDF), c1);
        const __m128i second3 = _mm_or_si128(
            _mm_or_si128(
                _mm_and_si128(_mm_or_si128(in_range(v0, 0xE1, 0xEC), in_range(v0, 0xEE, 0xEF)), c1),
                _mm_and_si128(is(0xE0), in_range(v1, 0xA0, 0xBF))),
            _mm_and_si128(is(0xED), in_range(v1, 0x80, 0x9F)));
        const __m128i three = _mm_and_si128(second3, c2);
        const __m128i second4 =
            _mm_or_si128(_mm_or_si128(_mm_and_si128(in_range(v0, 0xF1, 0xF3), c1),
                                      _mm_and_si128(is(0xF0), in_range(v1, 0x90, 0xBF))),
                         _mm_and_si128(is(0xF4), in_range(v1, 0x80, 0x8F)));
        const __m128i four = _mm_and_si128(_mm_and_si128(second4, c2), c3);
        // The lengths never meet in one place: their bits can be joined.
        good.add(
            _mm_or_si128(_mm_or_si128(_mm_and_si128(two, byte(2)), _mm_and_si128(three, byte(3))),
                         _mm_and_si128(four, byte(4))));
        longer.add(_mm_and_si128(_mm_or_si128(three, four), byte(1)));
    }
    share.high_bytes = high.total();
    share.in_sequences = good.total();
    share.long_sequences = longer.total();
#endif
    share += measure_plainly(in, size, at);
    return share;
}

std::optional<std::u16string> utf8_to_utf16(std::string_view bytes, utf8_error* error) {
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    auto fail = [&](std::size_t offset) -> std::optional<std::u16string> {
        if (error != nullptr) error->byte_offset = offset;
        return std::nullopt;
    };
    while (i < n) {
        const unsigned char b = at(i);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        std::size_t length;
        char32_t value;
        char32_t minimum;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2, value = b & 0x1F, minimum = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3, value = b & 0x0F, minimum = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4, value = b & 0x07, minimum = 0x10000;
        } else {
            return fail(i);
        }
        if (i + length > n) return fail(i);
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char c = at(i + k);
            if ((c & 0xC0) != 0x80) return fail(i);
            value = (value << 6) | (c & 0x3F);
        }
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return fail(i);
        }
        if (value >= 0x10000) {
            value -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(value));
        }
        i += length;
    }
    return out;
}

std::string utf16_to_utf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 3 / 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t value = text[i];
        if (value >= 0xD800 && value <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            value = 0x10000 + ((value - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (value >= 0xD800 && value <= 0xDFFF) {
            value = 0xFFFD;
        }
        if (value < 0x80) {
            out.push_back(static_cast<char>(value));
        } else if (value < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (value >> 6)));
            out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        } else if (value < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (value >> 12)));
            out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (value >> 18)));
            out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        }
    }
    return out;
}

text_place place_of_unit(std::u16string_view text, std::size_t index) {
    text_place place{1, 1};
    for (std::size_t i = 0; i < index && i < text.size(); ++i) {
        if (text[i] == u'\n') {
            ++place.line;
            place.column = 1;
        } else if (!(text[i] >= 0xDC00 && text[i] <= 0xDFFF && i > 0 && text[i - 1] >= 0xD800 &&
                     text[i - 1] <= 0xDBFF)) {
            ++place.column;  // the second half of a surrogate pair is no character of its own
        }
    }
    return place;
}

text_place place_of_byte(std::string_view utf8, std::size_t byte_offset) {
    text_place place{1, 1};
    for (std::size_t i = 0; i < byte_offset && i < utf8.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b == '\n') {
            ++place.line;
            place.column = 1;
        } else if ((b & 0xC0) != 0x80) {
            ++place.column;
        }
    }
    return place;
}

}  // namespace bidloom::text
