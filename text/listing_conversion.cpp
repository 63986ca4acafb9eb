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

// Writes the converted text into `out`, room made ahead line by line.
template <encoding E>
class listing_writer {
  public:
    listing_writer(std::string_view bytes, bool with_marks, byte_buffer& out,
                   std::vector<mark>& marks)
        : text_(bytes), with_marks_(with_marks), out_(out), marks_(marks), used_(out.size()) {
        out_.resize(used_ + bytes.size() + bytes.size() / 4 + room_slack);
    }

    listing_conversion run() {
        const char* in = text_.data();
        const std::size_t size = text_.size();
        std::uint64_t carry = 0;
        std::uint64_t candidates[detail::span] = {};
        detail::line_bytes lines[detail::span] = {};
        std::size_t skip_lf = size;   // the LF of a CR LF whose CR ended a line
        std::uint64_t cr_before = 0;  // whether the byte before the 64 is a CR
        for (std::size_t block = 0; block < size;) {
            const std::size_t left = size - block;
            std::size_t filled = left / 64 < detail::span ? (left + 63) / 64 : detail::span;
            if (with_marks_) {
                // The marks and the line ends of the same bytes, read together.
                filled = detail::find_span_and_lines<E>(text_, block, carry, candidates, lines);
            }
            for (std::size_t i = 0; i < filled; ++i) {
                const std::size_t at = block + 64 * i;
                // With the marks, the LF of a CR LF is dropped at once: the CR ends the line.
                line_ends found{0, 0};
                if (with_marks_) {
                    const std::uint64_t after_cr = lines[i].cr << 1 | cr_before;
                    cr_before = lines[i].cr >> 63;
                    found = {lines[i].cr | (lines[i].lf & ~after_cr), lines[i].nul};
                } else {
                    found = line_ends_of(in, at, size - at);
                }
                if (found.nuls != 0) return {listing_conversion::needs_steps, 0, changed_};
                std::uint64_t ends = found.ends;
                std::uint64_t marks = with_marks_ ? candidates[i] : 0;
                while (ends != 0) {
                    const std::uint64_t end_bit = ends & (0 - ends);
                    ends &= ends - 1;
                    // The marks before the line end are the line's.
                    for (std::uint64_t before = marks & (end_bit - 1); before != 0;
                         before &= before - 1) {
                        note_mark(at + static_cast<std::size_t>(__builtin_ctzll(before)));
                    }
                    marks &= ~(end_bit - 1);
                    const std::size_t end = at + static_cast<std::size_t>(__builtin_ctzll(end_bit));
                    if (end == skip_lf) continue;
                    std::size_t next = end + 1;
                    if (in[end] == cr && next < size && in[next] == lf) {
                        skip_lf = next;
                        ++next;
                    }
                    if (!end_line(end)) return outcome();
                    line_ = next;
                }
                for (; marks != 0; marks &= marks - 1) {
                    note_mark(at + static_cast<std::size_t>(__builtin_ctzll(marks)));
                }
            }
            block += 64 * filled;
        }
        // The end of the text ends its last line; after a line end it starts none.
        if (line_ < size && !end_line(size)) return outcome();
        out_.resize(used_);
        return outcome();
    }

  private:
    // The most that the fixed stores write past what they write; a line without marks of up to
    // `plain_reach` bytes is copied in one.
    static constexpr std::size_t plain_reach = 128;
    static constexpr std::size_t room_slack = 2 * detail::slack + plain_reach + terminator_size + 8;

    listing_conversion outcome() const {
        if (refused_ != detail::no_offset) return {listing_conversion::refused, refused_, false};
        if (needs_steps_) return {listing_conversion::needs_steps, 0, changed_};
        return {listing_conversion::converted, 0, changed_};
    }

    void note_mark(std::size_t offset) {
        if (count_ == marks_.size()) marks_.resize(marks_.size() * 2);
        marks_[count_++] = {offset,
                            static_cast<unsigned char>(text_[offset + detail::mark_size<E> - 1])};
    }

    void make_room(std::size_t length) {
        if (used_ + length + room_slack > out_.size()) {
            out_.resize(std::max(out_.size() * 2, used_ + length + room_slack));
        }
    }

    // The line from line_ to `end`, its terminator after it; false where the line is refused or
    // needs the two steps.
    bool end_line(std::size_t end) {
        const char* in = text_.data();
        if constexpr (E == encoding::cp932) {
            // A lead byte without its second byte takes the "<" of the terminator.
            std::size_t leads = 0;
            while (end - leads > line_ &&
                   is_lead_byte(static_cast<unsigned char>(in[end - leads - 1]))) {
                ++leads;
            }
            if (leads % 2 != 0) {
                needs_steps_ = true;
                return false;
            }
        }
        const std::size_t length = end - line_;
        const std::size_t count = count_;
        count_ = 0;
        const unsigned roles = count == 0 ? 0 : detail::roles_of<E>(marks_.data(), count);
        if (count != 0 && detail::may_change(roles, count)) {
            make_room(detail::line_room(length, count) + terminator_size);
            char* out = out_.data() + used_;
            char* const start = out;
            if (!detail::write_line<E>(out, text_, line_, end, marks_.data(), count, roles,
                                       changed_, refused_)) {
                return false;
            }
            used_ += static_cast<std::size_t>(out - start);
        } else {
            make_room(length + plain_reach + terminator_size);
            char* out = out_.data() + used_;
            const char* from = in + line_;
            if (length <= plain_reach && in + text_.size() - from >= std::ptrdiff_t{plain_reach}) {
                // A usual line in one fixed copy, which may run past its end (what follows writes
                // over the excess): no branch on its length.
                std::memcpy(out, from, plain_reach);
            } else {
                detail::copy_stretch(out, in + text_.size(), from, length);
            }
            used_ += length;
        }
        std::memcpy(out_.data() + used_, &terminator_bytes, sizeof terminator_bytes);
        used_ += terminator_size;
        return true;
    }

    std::string_view text_;
    bool with_marks_;
    byte_buffer& out_;
    std::vector<mark>& marks_;  // of the current line, the first count_
    std::size_t used_;
    std::size_t line_ = 0;  // start of the current line
    std::size_t count_ = 0;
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
    return listing_writer<E>(bytes, with_marks, out, marks).run();
}

}  // namespace

listing_conversion convert_listing(std::string_view bytes, encoding in, bool with_marks,
                                   byte_buffer& out) {
    return in == encoding::utf8 ? convert<encoding::utf8>(bytes, with_marks, out)
                                : convert<encoding::cp932>(bytes, with_marks, out);
}

}  // namespace bidloom::text
