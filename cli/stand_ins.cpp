#include "cli/stand_ins.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bidloom::cli {

namespace {

constexpr std::size_t none = std::string_view::npos;
constexpr unsigned char cr = 0x0D;
constexpr unsigned char lf = 0x0A;
constexpr unsigned char end_of_file_mark = 0x1A;

// The first five read characters (the marks and the blank) are read wherever they stand; the
// colour names only right after ［, the first of them, which is the only place the conversion
// looks at them. Elsewhere a colour name is as plain as any other character.
constexpr std::size_t read_anywhere = 5;
constexpr std::size_t colour_mark_index = 0;
static_assert(read_characters[colour_mark_index].cp932 == text::colour_mark);
// The bytes that the fast reading looks for.
static_assert(read_characters[0].utf8 == "\xEF\xBC\xBB" &&
              read_characters[1].utf8 == "\xEF\xBC\xBD" &&
              read_characters[2].utf8 == "\xEF\xBC\x83" &&
              read_characters[3].utf8 == "\xEF\xBC\x8B" &&
              read_characters[4].utf8 == "\xE3\x80\x80");

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Writes the stand-in text of one UTF-8 text; see append_stand_in_lines.
class stand_in_writer {
  public:
    stand_in_writer(std::string_view text, std::string_view line_end, text::byte_buffer& out,
                    std::vector<plain_run>& runs)
        : in_(reinterpret_cast<const unsigned char*>(text.data())),
          size_(text.size()),
          line_end_(line_end),
          out_(out),
          runs_(runs),
          used_(out.size()) {
        // No character grows: ASCII stays one byte, a read character of three bytes becomes two,
        // a run of at least two bytes becomes two. Each line end may grow to `line_end`; the room
        // is checked at each one. A block may be stored whole where fewer of its bytes count.
        out_.resize(used_ + size_ + line_end_.size() * 2 + 16);
        base_ = out_.data();
        std::copy_n(line_end_.data(), std::min(line_end_.size(), line_end_bytes_.size()),
                    line_end_bytes_.data());
    }

    std::size_t write() {
        while (at_ < size_) {
#if defined(__SSE2__)
            if (size_ - at_ >= 16) {
                const std::size_t block_end = at_ + 16;
                if (block()) continue;
                // A block that the fast reading does not take goes a character at a time.
                while (at_ < block_end) {
                    if (!step()) return at_;
                }
                continue;
            }
#endif
            if (!step()) return at_;
        }
        close_run();
        // The end of the text ends its last line; after a line end it starts none.
        if (size_ > 0 && in_[size_ - 1] != cr && in_[size_ - 1] != lf) end_line();
        out_.resize(used_);
        return none;
    }

  private:
    void put(std::string_view bytes) {
        std::memcpy(base_ + used_, bytes.data(), bytes.size());
        used_ += bytes.size();
    }

    void close_run() {
        if (run_begin_ == none) return;
        runs_.push_back({run_begin_, at_ - run_begin_});
        put(stand_in);
        run_begin_ = none;
    }

    void plain_up_to(std::size_t end) {
        if (run_begin_ == none) run_begin_ = at_;
        at_ = end;
    }

    void end_line() {
        const std::size_t room = used_ + (size_ - at_) + line_end_.size() * 2 + 16;
        if (room > out_.size()) {
            out_.resize(std::max(out_.size() * 2, room));
            base_ = out_.data();
        }
        if (line_end_.size() <= line_end_bytes_.size()) {
            // Eight bytes at once, of which the line end's count.
            std::memcpy(base_ + used_, line_end_bytes_.data(), line_end_bytes_.size());
            used_ += line_end_.size();
        } else {
            put(line_end_);
        }
    }

    // The length of the well-formed UTF-8 sequence at `at_`, beyond ASCII; 0 when it is none.
    std::size_t sequence_length() const {
        const unsigned char lead = in_[at_];
        const std::size_t left = size_ - at_;
        if (lead >= 0xC2 && lead <= 0xDF) {
            return left >= 2 && is_continuation(in_[at_ + 1]) ? 2 : 0;
        }
        if (lead >= 0xE0 && lead <= 0xEF) {
            if (left < 3 || !is_continuation(in_[at_ + 1]) || !is_continuation(in_[at_ + 2])) {
                return 0;
            }
            // Not below U+0800, and no surrogate.
            if ((lead == 0xE0 && in_[at_ + 1] < 0xA0) || (lead == 0xED && in_[at_ + 1] >= 0xA0)) {
                return 0;
            }
            return 3;
        }
        if (lead >= 0xF0 && lead <= 0xF4) {
            if (left < 4 || !is_continuation(in_[at_ + 1]) || !is_continuation(in_[at_ + 2]) ||
                !is_continuation(in_[at_ + 3])) {
                return 0;
            }
            // Above U+FFFF and at most U+10FFFF.
            if ((lead == 0xF0 && in_[at_ + 1] < 0x90) || (lead == 0xF4 && in_[at_ + 1] > 0x8F)) {
                return 0;
            }
            return 4;
        }
        return 0;
    }

    // The mark or blank whose three bytes start at `at`, as its index in read_characters; none
    // for any other character.
    std::size_t mark_or_blank_at(std::size_t at) const {
        if (size_ - at < 3) return none;
        const unsigned char first = in_[at];
        const unsigned char second = in_[at + 1];
        const unsigned char third = in_[at + 2];
        if (first == 0xEF && second == 0xBC) {
            switch (third) {
                case 0xBB:
                    return 0;
                case 0xBD:
                    return 1;
                case 0x83:
                    return 2;
                case 0x8B:
                    return 3;
                default:
                    return none;
            }
        }
        return first == 0xE3 && second == 0x80 && third == 0x80 ? 4 : none;
    }

    // The colour name whose three bytes start at `at`, as its index in read_characters; none for
    // any other character.
    std::size_t colour_name_at(std::size_t at) const {
        if (size_ - at < 3) return none;
        const std::string_view bytes(reinterpret_cast<const char*>(in_ + at), 3);
        for (std::size_t i = read_anywhere; i < read_characters.size(); ++i) {
            if (read_characters[i].utf8 == bytes) return i;
        }
        return none;
    }

    // The mark or blank at `at_`, read_characters[index], as its code.
    void read(std::size_t index) {
        close_run();
        put(read_characters[index].cp932);
        at_ += 3;
        if (index != colour_mark_index) return;
        // The character after ［ in the lines, where dropped NUL bytes stand between them.
        std::size_t next = at_;
        while (next < size_ && in_[next] == 0) ++next;
        const std::size_t name = colour_name_at(next);
        if (name != none) {
            put(read_characters[name].cp932);
            at_ = next + 3;
        }
    }

    // A line-rule byte (CR, LF or NUL) at `at_`.
    void line_rule() {
        close_run();
        const unsigned char byte = in_[at_++];
        if (byte == 0) return;  // NUL bytes are dropped
        // A line ends at CR LF, at a lone CR and at a lone LF.
        if (byte == cr && at_ < size_ && in_[at_] == lf) ++at_;
        end_line();
    }

    // One byte of ASCII or one character from `at_`; false when the bytes there are no UTF-8.
    bool step() {
        const unsigned char lead = in_[at_];
        if (lead < 0x80) {
            if (lead == cr || lead == lf || lead == 0) {
                line_rule();
            } else {
                close_run();
                base_[used_++] = static_cast<char>(lead);
                ++at_;
            }
            return true;
        }
        const std::size_t length = sequence_length();
        if (length == 0) return false;
        const std::size_t index = length == 3 ? mark_or_blank_at(at_) : none;
        if (index == none) {
            plain_up_to(at_ + length);
        } else {
            read(index);
        }
        return true;
    }

#if defined(__SSE2__)
    // Sixteen bytes from `at_` at once, where they are well-formed UTF-8 of no more than three
    // bytes a character: the plain characters among them join the run, the rest goes through
    // step(). False, with nothing done, for bytes that need a closer look.
    bool block() {
        const std::size_t start = at_;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in_ + start));
        auto equal = [&](int byte) {
            return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(byte)));
        };
        auto at_least = [&](int byte) {
            return _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(byte))), v);
        };
        auto bits = [](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); };

        // C0 and C1 are never UTF-8; E0, ED and F0 upwards may be, after a look at what follows.
        const __m128i closer_look =
            _mm_or_si128(_mm_or_si128(equal(0xC0), equal(0xC1)),
                         _mm_or_si128(_mm_or_si128(equal(0xE0), equal(0xED)), at_least(0xF0)));
        if (bits(closer_look) != 0) return false;
        const unsigned ascii = ~bits(v) & 0xFFFF;
        const unsigned leads = bits(at_least(0xC0));
        const unsigned three_byte_leads =
            bits(_mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xF0))),
                                _mm_set1_epi8(static_cast<char>(0xE0))));
        // Every byte that a lead byte asks to follow it, and only those, continue a character.
        const unsigned continuations = ~(ascii | leads) & 0xFFFF;
        const unsigned asked = leads << 1 | three_byte_leads << 2;
        if ((asked & 0xFFFF) != continuations) return false;
        // A last character that goes on past the block is left for the next one.
        const unsigned end =
            (asked >> 16) != 0 ? 31u - static_cast<unsigned>(__builtin_clz(leads)) : 16u;

        // Characters that may be a mark or the blank: EF BC {BB BD 83 8B} and E3 80 80.
        const unsigned first = bits(_mm_or_si128(equal(0xEF), equal(0xE3)));
        const unsigned second = bits(_mm_or_si128(equal(0xBC), equal(0x80)));
        const unsigned third =
            bits(_mm_or_si128(_mm_or_si128(equal(0xBB), equal(0xBD)),
                              _mm_or_si128(_mm_or_si128(equal(0x83), equal(0x8B)), equal(0x80))));
        const unsigned maybe_read = three_byte_leads & first & second >> 1 & third >> 2;
        unsigned events = (ascii | maybe_read) & ((1u << end) - 1);
        if (events == 0) {
            plain_up_to(start + end);
            return true;
        }
        const unsigned line_rule_bytes =
            bits(_mm_or_si128(_mm_or_si128(equal(cr), equal(lf)), equal(0)));
        const unsigned copied_ascii = ascii & ~line_rule_bytes;
        while (events != 0) {
            const auto offset = static_cast<unsigned>(__builtin_ctz(events));
            if (start + offset > at_) plain_up_to(start + offset);
            if ((copied_ascii >> offset & 1) != 0) {
                // A stretch of ASCII that the line rules do not touch, copied as it is.
                close_run();
                const auto length = static_cast<unsigned>(
                    __builtin_ctz(~(copied_ascii >> offset) | (1u << (end - offset))));
                if (size_ - at_ >= 16) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(base_ + used_),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(in_ + at_)));
                } else {
                    std::memcpy(base_ + used_, in_ + at_, length);
                }
                used_ += length;
                at_ += length;
            } else if (in_[at_] < 0x80) {
                line_rule();
            } else if (const std::size_t index = mark_or_blank_at(at_); index != none) {
                read(index);
            } else {
                plain_up_to(at_ + 3);
            }
            const std::size_t done = at_ - start;
            if (done >= end) return true;
            events &= ~0u << done;
        }
        plain_up_to(start + end);
        return true;
    }
#endif

    const unsigned char* in_;
    std::size_t size_;
    std::string_view line_end_;
    std::array<char, 8> line_end_bytes_{};
    text::byte_buffer& out_;
    std::vector<plain_run>& runs_;
    char* base_ = nullptr;
    std::size_t used_;
    std::size_t at_ = 0;
    std::size_t run_begin_ = none;
};

constexpr auto stand_in_lead = static_cast<unsigned char>(stand_in[0]);
constexpr auto stand_in_trail = static_cast<unsigned char>(stand_in[1]);

std::string_view utf8_of(std::string_view code) {
    for (const read_character& c : read_characters) {
        if (c.cp932[0] == code[0] && c.cp932[1] == code[1]) return c.utf8;
    }
    return {};  // not reached: a converted text holds only read characters and stand-ins
}

}  // namespace

std::size_t append_stand_in_lines(std::string_view utf8, std::string_view line_end,
                                  text::byte_buffer& out, std::vector<plain_run>& runs) {
    // A 0x1A in the last place is no text (and well-formed UTF-8).
    std::string_view text = utf8;
    if (text.ends_with(static_cast<char>(end_of_file_mark))) text.remove_suffix(1);
    if (text.empty()) return none;
    return stand_in_writer(text, line_end, out, runs).write();
}

namespace {

// Checks the characters from `at`, a character start, one at a time up to `until` (or past it,
// to the end of the character there); returns where it stopped, or npos at a fault.
std::size_t check_characters(const unsigned char* in, std::size_t size, std::size_t at,
                             std::size_t until) {
    while (at < until && at < size) {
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

bool is_well_formed_utf8(std::string_view bytes) {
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
            at = check_characters(in, size, from, at + 16);
            if (at == none) return false;
            carry = 0;
            continue;
        }
        carry = asked >> 16;
        at += 16;
    }
    // The last character that the blocks began, from its lead byte.
    if (carry != 0) at = lead_before(at);
#endif
    return check_characters(in, size, at, size) != none;
}

void append_utf8(std::string_view converted, std::string_view utf8, std::span<const plain_run> runs,
                 text::byte_buffer& out) {
    std::size_t used = out.size();
    // ASCII stays one byte and a read character grows from two bytes to three; the stand-ins give
    // back runs of `utf8`, at most all of it. Bytes are copied sixteen at a time, where fewer of
    // them may count.
    const std::size_t room = used + converted.size() + converted.size() / 2 + utf8.size() + 16;
    out.resize(room);
    char* base = out.data();
    const auto* in = reinterpret_cast<const unsigned char*>(converted.data());
    const std::size_t size = converted.size();
    const plain_run* run = runs.data();
    std::size_t at = 0;
    while (at < size) {
        if (in[at] < 0x80) {
            // A stretch of ASCII (tags and line ends), as it is.
#if defined(__SSE2__)
            if (size - at >= 16) {
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(base + used), block);
                const auto beyond_ascii = static_cast<unsigned>(_mm_movemask_epi8(block));
                const auto length =
                    static_cast<std::size_t>(__builtin_ctz(beyond_ascii | 0x10000u));
                used += length;
                at += length;
                continue;
            }
#endif
            base[used++] = static_cast<char>(in[at++]);
            continue;
        }
        if (in[at] == stand_in_lead && in[at + 1] == stand_in_trail) {
            const char* from = utf8.data() + run->begin;
            if (utf8.size() - run->begin >= run->length + 16) {
                for (std::size_t copied = 0; copied < run->length; copied += 16) {
                    std::memcpy(base + used + copied, from + copied, 16);
                }
            } else {
                std::memcpy(base + used, from, run->length);
            }
            used += run->length;
            ++run;
        } else {
            const std::string_view character = utf8_of(converted.substr(at, 2));
            std::memcpy(base + used, character.data(), character.size());
            used += character.size();
        }
        at += 2;
    }
    out.resize(used);
}

}  // namespace bidloom::cli
