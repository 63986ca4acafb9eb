#include "cli/blocks.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#define BIDLOOM_BLOCKS_AVX2 1
#include <immintrin.h>
#endif

#include "text/characters.hpp"
#include "text/listing_lines.hpp"
#include "text/mark_table.hpp"

namespace bidloom::cli {

namespace {

constexpr std::size_t none = std::string_view::npos;
constexpr std::string_view file_line_end = "\r\n";
constexpr std::string_view html_line_end = "<BR>";
constexpr std::string_view line_terminator = "<BR>\r\n";
constexpr char cr = '\r';
constexpr char lf = '\n';
// The most bytes of a line's terminator in the file: "<BR>" and CR LF.
constexpr std::size_t terminator_reach = 6;

// The first CR or LF at or after `from`; window.size() when there is none.
std::size_t find_line_end(std::string_view window, std::size_t from) {
    const char* in = window.data();
    const std::size_t size = window.size();
#if defined(__SSE2__)
    for (; from + 16 <= size; from += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + from));
        const auto ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
            _mm_cmpeq_epi8(v, _mm_set1_epi8(cr)), _mm_cmpeq_epi8(v, _mm_set1_epi8(lf)))));
        if (ends != 0) return from + static_cast<std::size_t>(__builtin_ctz(ends));
    }
#endif
    while (from < size && in[from] != cr && in[from] != lf) ++from;
    return from;
}

#if defined(BIDLOOM_BLOCKS_AVX2)
// From `at` on, past every thirty-two bytes that start no mark and hold no NUL, where the
// processor has AVX2: while no mark is counted, only a mark or a NUL matters. The first place not
// passed, where the steps of sixteen go on.
__attribute__((target("avx2"))) std::size_t pass_plain_text(const char* in, std::size_t at,
                                                            std::size_t size,
                                                            std::string_view mark) {
    const __m256i first = _mm256_set1_epi8(mark[0]);
    const __m256i second = _mm256_set1_epi8(mark[1]);
    const __m256i third = _mm256_set1_epi8(mark.back());
    for (; at + 32 + 2 <= size; at += 32) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + at));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + at + 1));
        __m256i starts =
            _mm256_and_si256(_mm256_cmpeq_epi8(here, first), _mm256_cmpeq_epi8(next, second));
        if (mark.size() == 3) {
            const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + at + 2));
            starts = _mm256_and_si256(starts, _mm256_cmpeq_epi8(after, third));
        }
        const __m256i nuls = _mm256_cmpeq_epi8(here, _mm256_setzero_si256());
        if (_mm256_movemask_epi8(_mm256_or_si256(starts, nuls)) != 0) break;
    }
    return at;
}

#define BIDLOOM_AVX2_INLINE __attribute__((target("avx2,popcnt,lzcnt,bmi"), always_inline)) inline

BIDLOOM_AVX2_INLINE __m256i load32(const char* from) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}

// 81-9F and E0-FC, flipped by 0x20, are A1-BF and C0-DC: one unsigned range A1-DC.
BIDLOOM_AVX2_INLINE __m256i lead_bytes32(__m256i v) {
    const __m256i flipped = _mm256_sub_epi8(_mm256_xor_si256(v, _mm256_set1_epi8(0x20)),
                                            _mm256_set1_epi8(static_cast<char>(0xA1)));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(flipped, _mm256_set1_epi8(0xDC - 0xA1)), flipped);
}

// What within_by_words (below) carries from word to word: the count of the stretch that the words
// so far leave open, whether a word was not sure, the NULs; and where asked for, the sums of the
// UTF-8 bound.
struct word_reading {
    std::uint64_t count = 0;
    bool over = false;
    __m256i nuls;
    __m256i weights;  // utf8_bound_weight, by the upper four bits of a byte
    __m256i sums;     // of the weights, in four parts
    std::uint64_t high = 0;
};

// Of 32 bytes at `at` (with the byte before them and the two after them): where `mark` starts,
// and where a line surely ends, a bit for each; their NULs, and where `Bound`, their part of it.
template <bool Cp932, std::size_t MarkSize, bool Bound>
BIDLOOM_AVX2_INLINE void read_half(const char* at, std::string_view mark, word_reading& r,
                                   std::uint64_t& starts, std::uint64_t& ends) {
    const __m256i here = load32(at);
    const __m256i previous = load32(at - 1);
    __m256i found = _mm256_and_si256(_mm256_cmpeq_epi8(here, _mm256_set1_epi8(mark[0])),
                                     _mm256_cmpeq_epi8(load32(at + 1), _mm256_set1_epi8(mark[1])));
    if constexpr (MarkSize == 3) {
        found =
            _mm256_and_si256(found, _mm256_cmpeq_epi8(load32(at + 2), _mm256_set1_epi8(mark[2])));
    }
    const __m256i crs = _mm256_set1_epi8(cr);
    __m256i end =
        _mm256_or_si256(_mm256_cmpeq_epi8(here, crs),
                        _mm256_andnot_si256(_mm256_cmpeq_epi8(previous, crs),
                                            _mm256_cmpeq_epi8(here, _mm256_set1_epi8(lf))));
    if constexpr (Cp932) end = _mm256_andnot_si256(lead_bytes32(previous), end);
    r.nuls = _mm256_or_si256(r.nuls, _mm256_cmpeq_epi8(here, _mm256_setzero_si256()));
    starts = static_cast<std::uint32_t>(_mm256_movemask_epi8(found));
    ends = static_cast<std::uint32_t>(_mm256_movemask_epi8(end));
    if constexpr (Bound) {
        r.high += static_cast<std::uint64_t>(
            __builtin_popcount(static_cast<unsigned>(_mm256_movemask_epi8(here))));
        const __m256i upper = _mm256_and_si256(_mm256_srli_epi16(here, 4), _mm256_set1_epi8(0x0F));
        r.sums = _mm256_add_epi64(
            r.sums, _mm256_sad_epu8(_mm256_shuffle_epi8(r.weights, upper), _mm256_setzero_si256()));
    }
}

template <bool Cp932, std::size_t MarkSize, bool Bound>
BIDLOOM_AVX2_INLINE void read_word(const char* at, std::string_view mark, word_reading& r) {
    std::uint64_t starts_low = 0;
    std::uint64_t ends_low = 0;
    std::uint64_t starts_high = 0;
    std::uint64_t ends_high = 0;
    read_half<Cp932, MarkSize, Bound>(at, mark, r, starts_low, ends_low);
    read_half<Cp932, MarkSize, Bound>(at + 32, mark, r, starts_high, ends_high);
    const std::uint64_t starts = starts_low | starts_high << 32;
    const std::uint64_t ends = ends_low | ends_high << 32;
    const std::uint64_t first_end = ends & (0 - ends);
    // Without an end, first_end - 1 covers the word.
    const std::uint64_t opened =
        r.count + static_cast<std::uint64_t>(__builtin_popcountll(starts & (first_end - 1)));
    const auto in_word = static_cast<std::uint64_t>(__builtin_popcountll(starts));
    r.over |= (opened > text::colour_limit) | ((ends != 0) & (in_word > text::colour_limit));
    // The bits up to the last end; none without one. (Masks, not choices, which the compiler
    // makes branches of.)
    const std::uint64_t some_end = 0 - static_cast<std::uint64_t>(ends != 0);
    const std::uint64_t closed = (~std::uint64_t{0} >> __builtin_clzll(ends | 1)) & some_end;
    r.count =
        static_cast<std::uint64_t>(__builtin_popcountll(starts & ~closed)) + (r.count & ~some_end);
}

// The word at `at` of `bytes` where it is read with the byte before it and the two after it from
// a copy: the first word and the last ones, padded with blanks, which are no line end, no lead
// byte, no mark and no high byte.
template <bool Cp932, std::size_t MarkSize, bool Bound>
BIDLOOM_AVX2_INLINE void read_padded_word(std::string_view bytes, std::size_t at,
                                          std::string_view mark, word_reading& r) {
    constexpr std::size_t before = 1;
    constexpr std::size_t after = 2;
    char copy[2 * 64 + before + after];
    std::memset(copy, ' ', sizeof copy);
    const std::size_t from = at == 0 ? 0 : at - before;
    const std::size_t to = std::min(bytes.size(), at + 64 + after);
    std::memcpy(copy + (from + before - at), bytes.data() + from, to - from);
    read_word<Cp932, MarkSize, Bound>(copy + before, mark, r);
}

// Whether no stretch of `bytes` between places that surely end a line of the conversion holds
// more than the colour limit of `mark`'s byte sequences, read in words of 64 bytes without a
// branch on what they hold; false where not sure: the bytes hold a NUL, or a word holds more such
// sequences than the limit, or its first stretch takes the count over the limit. A CR or a lone
// LF surely ends a line where the byte before it (before the CR of a CR LF) is no lead byte: in
// code page 932 the lead bytes before a line end must pair up, and none do; in UTF-8 every line
// end ends one. Where `Bound`, `bound` is set to text::utf8_share_bound(bytes), from the same
// reading.
template <bool Cp932, std::size_t MarkSize, bool Bound>
__attribute__((target("avx2,popcnt,lzcnt,bmi"))) bool within_by_words(std::string_view bytes,
                                                                      std::string_view mark,
                                                                      text::utf8_share* bound) {
    constexpr std::size_t after = 2;
    const char* const in = bytes.data();
    const std::size_t size = bytes.size();
    word_reading r;
    r.nuls = _mm256_setzero_si256();
    r.sums = _mm256_setzero_si256();
    if constexpr (Bound) {
        alignas(32) char weights[32];
        for (std::size_t i = 0; i < 32; ++i) {
            const auto upper = static_cast<unsigned char>((i % 16) << 4);
            weights[i] = static_cast<char>(text::utf8_bound_weight(upper));
        }
        r.weights = _mm256_load_si256(reinterpret_cast<const __m256i*>(weights));
    } else {
        r.weights = _mm256_setzero_si256();
    }
    std::size_t at = 0;
    if (size > 0) {
        read_padded_word<Cp932, MarkSize, Bound>(bytes, 0, mark, r);
        for (at = 64; at + 64 + after <= size && !r.over; at += 64) {
            read_word<Cp932, MarkSize, Bound>(in + at, mark, r);
        }
        if (!r.over) {
            for (; at < size; at += 64)
                read_padded_word<Cp932, MarkSize, Bound>(bytes, at, mark, r);
        }
    }
    if constexpr (Bound) {
        alignas(32) std::uint64_t parts[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(parts), r.sums);
        *bound = {r.high, parts[0] + parts[1] + parts[2] + parts[3], 0};
        // What a word not sure left unread.
        if (at < size) *bound += text::utf8_share_bound(bytes.substr(at));
    }
    return !r.over && _mm256_testz_si256(r.nuls, r.nuls) != 0;
}
#undef BIDLOOM_AVX2_INLINE

bool has_avx2() {
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
}
#endif

}  // namespace

std::string size_text(std::size_t bytes) {
    constexpr std::size_t mebibyte = std::size_t{1} << 20;
    return bytes % mebibyte == 0 ? std::to_string(bytes / mebibyte) + " MiB"
                                 : std::to_string(bytes) + " bytes";
}

std::size_t held_source::read_at(std::size_t offset, char* into, std::size_t room) {
    if (offset >= bytes_.size()) return 0;
    const std::size_t got = std::min(room, bytes_.size() - offset);
    if (got > 0) std::memcpy(into, bytes_.data() + offset, got);
    return got;
}

std::string_view block_rules::line_end() const {
    return what_ == conversion::marks_only ? file_line_end : line_terminator;
}

std::size_t block_rules::first_cut(std::string_view window, std::size_t from,
                                   std::size_t to) const {
    from = std::max<std::size_t>(from, 2);  // the byte before a LF may be its CR
    to = std::min(to, window.size() + 1);
    for (std::size_t at = from - 1; at + 1 < to;) {
        const std::size_t hit = find_line_end(window, at);
        if (hit + 1 >= to) break;
        const std::size_t cut = hit + 1;
        at = cut;
        std::size_t content_end = hit;
        if (window[hit] == cr) {
            if (cut < window.size() && window[cut] == lf) continue;  // the LF ends the line
        } else if (window[hit - 1] == cr) {
            content_end = hit - 1;
        }
        if (ends_block(window, content_end, false)) return cut;
    }
    return none;
}

bool block_rules::surely_within_colour_limit(std::string_view bytes,
                                             text::utf8_share* bound) const {
    const text::mark_character& colour_mark = text::mark_of(text::mark_role::colour_open);
    const std::string_view mark =
        encoding_ == text::encoding::utf8 ? colour_mark.utf8 : colour_mark.cp932;
#if defined(BIDLOOM_BLOCKS_AVX2)
    // Most blocks are seen to be within the limit from their words; the rest are read closely.
    if (what_ != conversion::marks_only && has_avx2()) {
        bool within = false;
        if (encoding_ == text::encoding::utf8) {
            within = bound != nullptr ? within_by_words<false, 3, true>(bytes, mark, bound)
                                      : within_by_words<false, 3, false>(bytes, mark, nullptr);
        } else {
            within = bound != nullptr ? within_by_words<true, 2, true>(bytes, mark, bound)
                                      : within_by_words<true, 2, false>(bytes, mark, nullptr);
        }
        if (within) return true;
        bound = nullptr;
    }
#endif
    if (bound != nullptr) *bound = text::utf8_share_bound(bytes);
    const char* in = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t marks = 0;
    // The line end at `at`, CR or LF: where the conversion surely ends a line there, the
    // count starts again.
    auto line_end = [&](std::size_t at) {
        if (in[at] == cr && at + 1 < size && in[at + 1] == lf) return;  // the LF ends it
        const std::size_t content_end = in[at] == lf && at > 0 && in[at - 1] == cr ? at - 1 : at;
        if (ends_block(bytes, content_end)) marks = 0;
    };
    auto starts_mark = [&](std::size_t at) {
        return size - at >= mark.size() && std::memcmp(in + at, mark.data(), mark.size()) == 0;
    };
    std::size_t at = 0;
#if defined(__SSE2__)
    // Sixteen places at a time; most hold no mark, and their line ends matter only after one.
    const __m128i first = _mm_set1_epi8(mark[0]);
    const __m128i second = _mm_set1_epi8(mark[1]);
    const __m128i third = _mm_set1_epi8(mark.back());
    const __m128i crs = _mm_set1_epi8(cr);
    const __m128i lfs = _mm_set1_epi8(lf);
    const __m128i nuls = _mm_setzero_si128();
#if defined(BIDLOOM_BLOCKS_AVX2)
    const bool avx2 = has_avx2();
#endif
    for (; at + 16 + 2 <= size; at += 16) {
#if defined(BIDLOOM_BLOCKS_AVX2)
        if (marks == 0 && avx2) {
            at = pass_plain_text(in, at, size, mark);
            if (at + 16 + 2 > size) break;
        }
#endif
        auto load = [&](std::size_t from) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + from));
        };
        const __m128i here = load(at);
        __m128i starts =
            _mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(load(at + 1), second));
        if (mark.size() == 3) {
            starts = _mm_and_si128(starts, _mm_cmpeq_epi8(load(at + 2), third));
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(here, nuls)) != 0) return false;
        auto found = static_cast<unsigned>(_mm_movemask_epi8(starts));
        if (marks == 0 && found == 0) continue;
        const auto ends = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(here, crs), _mm_cmpeq_epi8(here, lfs))));
        for (unsigned events = found | ends; events != 0; events &= events - 1) {
            const auto bit = static_cast<unsigned>(__builtin_ctz(events));
            if ((found >> bit & 1) != 0) {
                if (++marks > text::colour_limit) return false;
            } else {
                line_end(at + bit);
            }
        }
    }
#endif
    for (; at < size; ++at) {
        if (in[at] == '\0') return false;
        if (in[at] == cr || in[at] == lf) {
            line_end(at);
        } else if (starts_mark(at) && ++marks > text::colour_limit) {
            return false;
        }
    }
    return true;
}

bool block_rules::ends_block(std::string_view text, std::size_t content_end,
                             bool starts_character) const {
    std::size_t end = content_end;
    if (what_ == conversion::marks_only) {
        // The line ends with "<BR>", and file_lines puts CR LF behind it.
        if (end < html_line_end.size() ||
            text.substr(end - html_line_end.size(), html_line_end.size()) != html_line_end) {
            return false;
        }
        end -= html_line_end.size();
    }
    // In UTF-8 every "<" starts a character.
    if (encoding_ == text::encoding::utf8) return true;
    // In code page 932 the "<" starts a character where the lead bytes right before it pair up
    // (the byte after one that is no lead byte always starts a character). A NUL among them
    // would be dropped, joining them to the bytes before it: such a line ends no block.
    std::size_t leads = 0;
    while (true) {
        if (end == 0) {
            if (!starts_character) return false;
            break;
        }
        const auto byte = static_cast<unsigned char>(text[end - 1]);
        if (byte == 0) return false;
        if (!text::is_lead_byte(byte)) break;
        ++leads;
        --end;
    }
    return leads % 2 == 0;
}

block_reader::block_reader(byte_source& source, const block_rules& rules, std::size_t chunk_size,
                           std::size_t longest_line)
    : source_(source),
      held_(source.held()),
      rules_(rules),
      size_(source.size()),
      chunk_(std::max<std::size_t>(std::min(chunk_size, longest_line), 1)),
      line_limit_(longest_line) {}

void block_reader::read(std::size_t index, block& b) const {
    read_block(index, b);
    // Only a block longer than the limit can hold a line longer than it.
    if (b.end - b.begin > line_limit_) check_lines(b);
}

void block_reader::read_block(std::size_t index, block& b) const {
    const std::size_t from = index * chunk_;
    // Room once for a usual block: fresh room costs a page fault for every page.
    if (!held_) b.room.reserve(chunk_ + 4096 + 64);
    b.room.resize(0);
    b.window = {};
    b.begin = b.end = 0;
    b.start = from;
    b.first = index == 0;
    b.last = false;
    // The chunk, and the bytes that settle the places near its end.
    const bool reaches_end = extend(b, from, std::min(size_ - from, chunk_ + 3));
    // The last chunk; before it, a block ends where the next one starts.
    const bool whole = reaches_end && (from + chunk_ >= size_ || b.window.size() < chunk_);
    if (!b.first) {
        b.begin = rules_.first_cut(b.window, 0, chunk_ + 2);
        if (b.begin == none) {
            b.begin = b.end = 0;
            return;
        }
        b.start = from + b.begin;
    }
    if (whole) {
        b.end = b.window.size();
        b.last = true;
        return;
    }
    // The end: the start of the next chunk's block, however far a long line takes it. Most
    // lines end within a few bytes of the chunk's end. The start of the last line read so far is
    // found from the block's start, where every place is settled: a long line is refused as soon
    // as it is longer than the limit, before more of it is read.
    std::size_t line_start = b.begin;
    std::size_t scanned = b.begin;
    for (std::size_t next = chunk_;; next += chunk_) {
        for (const std::size_t reach : {std::min<std::size_t>(4096, chunk_), chunk_}) {
            const bool at_end = extend(b, from, next + reach + 3);
            const std::string_view rest = b.window.substr(next);
            // Without the byte after it, a last CR may be the first half of a CR LF.
            const std::size_t to = std::min(reach + 2, at_end ? rest.size() + 1 : rest.size());
            const std::size_t cut = rules_.first_cut(rest, 0, to);
            if (cut != none) {
                b.end = next + cut;
                return;
            }
            if (at_end && rest.size() <= reach + 2) {
                b.end = b.window.size();
                b.last = true;
                return;
            }
        }
        const std::string_view window = b.window;
        for (std::size_t cut = rules_.first_cut(window, scanned + 1, window.size()); cut != none;
             cut = rules_.first_cut(window, cut + 1, window.size())) {
            line_start = cut;
        }
        scanned = std::max(line_start, window.size() - std::min<std::size_t>(window.size(), 2));
        // Its terminator may lie among the last bytes read.
        if (window.size() - line_start > line_limit_ + terminator_reach) throw too_long();
    }
}

input_failure block_reader::too_long() const {
    return input_failure{"it holds a line of more than " + size_text(line_limit_) +
                         ", more than the converter holds"};
}

// Refuses a line of the conversion in the block whose bytes before its terminator are more than
// the limit.
void block_reader::check_lines(const block& b) const {
    const std::size_t end = b.end;
    const std::string_view window = b.window.substr(0, end);
    std::size_t start = b.begin;
    while (start < end) {
        const std::size_t cut = rules_.first_cut(window, start + 1, end + 1);
        const std::size_t line_end = cut == none ? end : cut;
        std::size_t content_end = line_end;
        // The line's terminator as the file holds it, where it has one.
        if (content_end > start && window[content_end - 1] == '\n') --content_end;
        if (content_end > start && window[content_end - 1] == '\r') --content_end;
        if (rules_.what() == conversion::marks_only &&
            window.substr(start, content_end - start).ends_with(html_line_end)) {
            content_end -= html_line_end.size();
        }
        if (content_end - start > line_limit_) throw too_long();
        start = line_end;
    }
}

// Makes the window hold `length` bytes from `from`, or up to the end; true where it reaches
// the end.
bool block_reader::extend(block& b, std::size_t from, std::size_t length) const {
    const std::size_t used = b.window.size();
    if (length <= used) return from + used >= size_;
    if (held_) {
        b.window = held_->substr(from, std::min(length, size_ - from));
        return from + b.window.size() >= size_;
    }
    b.room.resize(length);
    const std::size_t got = source_.read_at(from + used, b.room.data() + used, length - used);
    b.room.resize(used + got);
    b.window = b.room.view();
    return got < length - used || from + b.window.size() >= size_;
}

namespace {

// The line ends of `bytes`, the first LF of which follows a CR where `after_cr`.
std::size_t line_ends_of(std::string_view bytes, bool after_cr) {
    std::size_t ends = 0;
    for (std::size_t i = text::find_line_rule_byte(bytes, 0); i < bytes.size();
         i = text::find_line_rule_byte(bytes, i + 1)) {
        const char byte = bytes[i];
        if (byte == cr || (byte == lf && !(i > 0 ? bytes[i - 1] == cr : after_cr))) ++ends;
    }
    return ends;
}

}  // namespace

std::size_t line_ends_before(byte_source& source, std::size_t count) {
    text::byte_buffer buffer(large_memory());
    buffer.resize(std::size_t{1} << 20);
    std::size_t ends = 0;
    bool after_cr = false;
    for (std::size_t at = 0; at < count;) {
        const std::size_t got =
            source.read_at(at, buffer.data(), std::min(count - at, buffer.size()));
        if (got == 0) break;
        at += got;
        const std::string_view bytes(buffer.data(), got);
        ends += line_ends_of(bytes, after_cr);
        after_cr = bytes.back() == cr;
    }
    return ends;
}

text::utf8_share measure_utf8_of(byte_source& source, std::size_t piece) {
    if (const std::optional<std::string_view> all = source.held()) return text::measure_utf8(*all);
    // Each piece is measured with the bytes after it that end its last sequence, less those bytes
    // measured alone: a sequence counts where its lead byte stands, whatever stands before it.
    constexpr std::size_t reach = 3;
    piece = std::max<std::size_t>(piece, 1);
    text::byte_buffer buffer(large_memory());
    buffer.resize(piece + reach);
    text::utf8_share share;
    for (std::size_t at = 0; at < source.size(); at += piece) {
        const std::size_t got = source.read_at(at, buffer.data(), piece + reach);
        const std::string_view bytes(buffer.data(), got);
        share += text::measure_utf8(bytes);
        if (got > piece) {
            const text::utf8_share next = text::measure_utf8(bytes.substr(piece));
            share.high_bytes -= next.high_bytes;
            share.in_sequences -= next.in_sequences;
            share.long_sequences -= next.long_sequences;
        }
    }
    return share;
}

std::size_t line_ends_in(std::string_view bytes) {
    return line_ends_of(bytes, false);
}

}  // namespace bidloom::cli
