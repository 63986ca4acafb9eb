#include "text/listing_conversion.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/characters.hpp"
#include "text/mark_finder.hpp"
#include "text/mark_lines.hpp"
#include "text/tags.hpp"

namespace bidloom::text {

namespace {

using detail::mark;

constexpr char cr = '\r';
constexpr char lf = '\n';
constexpr char end_of_file_mark = '\x1A';
constexpr std::size_t terminator_size = line_terminator.size();

// The terminator as the bytes of a number, stored in one piece (two more bytes go with it).
constexpr std::uint64_t terminator_bytes = [] {
    std::uint64_t bytes = 0;
    for (std::size_t i = terminator_size; i-- > 0;) {
        bytes = bytes << 8 | static_cast<unsigned char>(line_terminator[i]);
    }
    return bytes;
}();

struct line_ends {
    std::uint64_t ends;  // CR and LF
    std::uint64_t nuls;
};

// The line ends and NUL bytes of the 64 bytes at `at`, of which `left` are the text's.
inline line_ends line_ends_of(const char* in, std::size_t at, std::size_t left) {
    if (left < 64) {
        line_ends found{0, 0};
        for (std::size_t i = 0; i < left; ++i) {
            const char byte = in[at + i];
            if (byte == cr || byte == lf) found.ends |= std::uint64_t{1} << i;
            if (byte == '\0') found.nuls |= std::uint64_t{1} << i;
        }
        return found;
    }
#if defined(__SSE2__)
    std::uint64_t ends = 0;
    std::uint64_t nuls = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i b = _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(in + at + 16 * static_cast<std::size_t>(k)));
        const auto line = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_or_si128(
            _mm_cmpeq_epi8(b, _mm_set1_epi8(cr)), _mm_cmpeq_epi8(b, _mm_set1_epi8(lf)))));
        const auto nul =
            static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_setzero_si128())));
        ends |= std::uint64_t{line} << (16 * k);
        nuls |= std::uint64_t{nul} << (16 * k);
    }
    return {ends, nuls};
#else
    line_ends found{0, 0};
    for (std::size_t i = 0; i < 64; ++i) {
        const char byte = in[at + i];
        if (byte == cr || byte == lf) found.ends |= std::uint64_t{1} << i;
        if (byte == '\0') found.nuls |= std::uint64_t{1} << i;
    }
    return found;
#endif
}

// Writes the converted text into `out`, room made ahead line by line. What changes at every line
// and mark is kept in locals of run(), which stay in registers: the stores into the output would
// otherwise make the compiler read members again after each.
template <encoding E>
class listing_writer {
  public:
    listing_writer(std::string_view bytes, byte_buffer& out, std::vector<mark>& marks)
        : text_(bytes), out_(out), marks_(marks) {}

    template <bool WithMarks>
    listing_conversion run() {
        const char* const in = text_.data();
        const std::size_t size = text_.size();
        state s{};
        s.in = in;
        s.end = in + size;
        s.used = out_.size();
        out_.resize(s.used + size + size / 4 + room_slack);
        s.out = out_.data();
        s.room = out_.size();
        s.marks = marks_.data();
        s.mark_room = marks_.size();
        std::uint64_t carry = 0;
        std::uint64_t candidates[detail::span] = {};
        detail::line_bytes lines[detail::span] = {};
        std::size_t skip_lf = size;   // the LF of a CR LF whose CR ended a line
        std::uint64_t cr_before = 0;  // whether the byte before the 64 is a CR
        for (std::size_t block = 0; block < size;) {
            const std::size_t left = size - block;
            std::size_t filled = left / 64 < detail::span ? (left + 63) / 64 : detail::span;
            if constexpr (WithMarks) {
                // The marks and the line ends of the same bytes, read together.
                filled = detail::find_span_and_lines<E>(text_, block, carry, candidates, lines);
            }
            for (std::size_t i = 0; i < filled; ++i) {
                const std::size_t at = block + 64 * i;
                // With the marks, the LF of a CR LF is dropped at once: the CR ends the line.
                line_ends found{0, 0};
                // Whether a line may end with a lead byte here, which only its bytes tell.
                bool split = true;
                if constexpr (WithMarks) {
                    split = lines[i].split != 0;
                    const std::uint64_t after_cr = lines[i].cr << 1 | cr_before;
                    cr_before = lines[i].cr >> 63;
                    found = {lines[i].cr | (lines[i].lf & ~after_cr), lines[i].nul};
                } else {
                    found = line_ends_of(in, at, size - at);
                }
                if (found.nuls != 0) return {listing_conversion::needs_steps, 0, changed_};
                std::uint64_t ends = found.ends;
                std::uint64_t marks = WithMarks ? candidates[i] : 0;
                while (ends != 0) {
                    const std::uint64_t end_bit = ends & (0 - ends);
                    ends &= ends - 1;
                    if constexpr (WithMarks) {
                        // The marks before the line end are the line's.
                        for (std::uint64_t before = marks & (end_bit - 1); before != 0;
                             before &= before - 1) {
                            note_mark(s, at + static_cast<std::size_t>(__builtin_ctzll(before)));
                        }
                        marks &= ~(end_bit - 1);
                    }
                    const std::size_t end = at + static_cast<std::size_t>(__builtin_ctzll(end_bit));
                    std::size_t next = end + 1;
                    if constexpr (WithMarks) {
                        // No LF of a CR LF is among the ends; one after this CR starts no line.
                        const char after = next < size ? in[next] : '\0';
                        next += static_cast<std::size_t>((in[end] == cr) & (after == lf));
                    } else {
                        if (end == skip_lf) continue;
                        if (in[end] == cr && next < size && in[next] == lf) {
                            skip_lf = next;
                            ++next;
                        }
                    }
                    if (!end_line(s, end, split)) return outcome();
                    s.line = next;
                }
                if constexpr (WithMarks) {
                    for (; marks != 0; marks &= marks - 1) {
                        note_mark(s, at + static_cast<std::size_t>(__builtin_ctzll(marks)));
                    }
                }
            }
            block += 64 * filled;
        }
        // The end of the text ends its last line; after a line end it starts none.
        if (s.line < size && !end_line(s, size, true)) return outcome();
        out_.resize(s.used);
        return outcome();
    }

  private:
    // The most that the fixed stores write past what they write; a line without marks of up to
    // `plain_reach` bytes is copied in one.
    static constexpr std::size_t plain_reach = 128;
    static constexpr std::size_t room_slack = 2 * detail::slack + plain_reach + terminator_size + 8;

    // What run() carries from line to line.
    struct state {
        const char* in;    // the text, up to `end` (as the members, which every store of a char
        const char* end;   // into the output would make the compiler read again)
        char* out;         // the output's bytes
        std::size_t used;  // of them
        std::size_t room;  // all of them
        mark* marks;       // of the current line, the first `count`
        std::size_t count;
        unsigned roles;  // of those marks, a bit for each
        std::size_t mark_room;
        std::size_t line;  // start of the current line
    };

    listing_conversion outcome() const {
        if (refused_ != detail::no_offset) return {listing_conversion::refused, refused_, false};
        if (needs_steps_) return {listing_conversion::needs_steps, 0, changed_};
        return {listing_conversion::converted, 0, changed_};
    }

    // The slow paths take no pointer to the state, which would keep it out of registers.
    __attribute__((noinline)) mark* more_marks() {
        marks_.resize(marks_.size() * 2);
        return marks_.data();
    }

    __attribute__((always_inline)) void note_mark(state& s, std::size_t offset) {
        if (s.count == s.mark_room) {
            s.marks = more_marks();
            s.mark_room = marks_.size();
        }
        const auto trail = static_cast<unsigned char>(s.in[offset + detail::mark_size<E> - 1]);
        s.marks[s.count++] = {offset, trail};
        s.roles |= detail::role_bits_by_trail<E>[trail];
    }

    __attribute__((noinline)) char* more_room(std::size_t used, std::size_t length) {
        out_.resize(std::max(out_.size() * 2, used + length + room_slack));
        return out_.data();
    }

    __attribute__((always_inline)) void make_room(state& s, std::size_t length) {
        if (s.used + length + room_slack > s.room) {
            s.out = more_room(s.used, length);
            s.room = out_.size();
        }
    }

    // The line from s.line to `end`, its terminator after it; false where the line is refused or
    // needs the two steps. `split`: whether the line may end with a lead byte (the finder's
    // character starts tell where it surely does not).
    __attribute__((always_inline)) bool end_line(state& s, std::size_t end, bool split) {
        const char* const in = s.in;
        if (E == encoding::cp932 && split) {
            // A lead byte without its second byte takes the "<" of the terminator.
            std::size_t leads = 0;
            while (end - leads > s.line &&
                   is_lead_byte(static_cast<unsigned char>(in[end - leads - 1]))) {
                ++leads;
            }
            if (leads % 2 != 0) {
                needs_steps_ = true;
                return false;
            }
        }
        const std::size_t length = end - s.line;
        const std::size_t count = s.count;
        const unsigned roles = s.roles;
        s.count = 0;
        s.roles = 0;
        if (count != 0 && detail::may_change(roles, count)) {
            make_room(s, detail::line_room(length, count) + terminator_size);
            char* const start = s.out + s.used;
            char* out = start;
            if (!detail::write_line<E>(out, text_, s.line, end, s.marks, count, roles, changed_,
                                       refused_)) {
                return false;
            }
            s.used += static_cast<std::size_t>(out - start);
        } else {
            make_room(s, length + plain_reach + terminator_size);
            char* out = s.out + s.used;
            const char* from = in + s.line;
            if (length <= plain_reach && s.end - from >= std::ptrdiff_t{plain_reach}) {
                // A usual line in one fixed copy, which may run past its end (what follows writes
                // over the excess): no branch on its length.
                std::memcpy(out, from, plain_reach);
            } else {
                detail::copy_stretch(out, s.end, from, length);
            }
            s.used += length;
        }
        std::memcpy(s.out + s.used, &terminator_bytes, sizeof terminator_bytes);
        s.used += terminator_size;
        return true;
    }

    std::string_view text_;
    byte_buffer& out_;
    std::vector<mark>& marks_;
    bool changed_ = false;
    bool needs_steps_ = false;
    std::size_t refused_ = detail::no_offset;
};

template <encoding E>
listing_conversion convert(std::string_view bytes, bool with_marks, byte_buffer& out) {
    // A 0x1A in the last place is no text; what is left is the text, and without it, no lines.
    if (bytes.ends_with(end_of_file_mark)) bytes.remove_suffix(1);
    if (bytes.empty()) return {};
    // Room of the call's own: kept in storage of the thread, it made the converter's threads
    // crash as they ended, now and then, in the build for Windows (mingw-w64, under Wine). One
    // allocation a block is nothing beside the block.
    std::vector<mark> marks(256);
    listing_writer<E> writer(bytes, out, marks);
    return with_marks ? writer.template run<true>() : writer.template run<false>();
}

}  // namespace

listing_conversion convert_listing(std::string_view bytes, encoding in, bool with_marks,
                                   byte_buffer& out) {
    return in == encoding::utf8 ? convert<encoding::utf8>(bytes, with_marks, out)
                                : convert<encoding::cp932>(bytes, with_marks, out);
}

}  // namespace bidloom::text
