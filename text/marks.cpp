#include "text/marks.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "text/characters.hpp"
#include "text/mark_finder.hpp"
#include "text/tags.hpp"

namespace bidloom::text {

namespace {

constexpr std::size_t none = std::string_view::npos;
constexpr std::size_t colour_limit = 5;

// Every mark is 0x81 followed by one of these.
constexpr unsigned char colour_mark_trail = 0x6D;      // ［
constexpr unsigned char colour_end_mark_trail = 0x6E;  // ］
constexpr unsigned char big_mark_trail = 0x7B;         // ＋
constexpr unsigned char bold_mark_trail = 0x94;        // ＃
static_assert(text::colour_mark == "\x81\x6D" && text::colour_end_mark == "\x81\x6E" &&
              text::big_mark == "\x81\x7B" && text::bold_mark == "\x81\x94");
static_assert(text::line_terminator == "<BR>\r\n");

unsigned char byte_at(std::string_view text, std::size_t offset) {
    return static_cast<unsigned char>(text[offset]);
}

using detail::found;
using detail::mark_finder;

// A mark character found at a character start.
struct mark {
    std::size_t offset;
    unsigned char trail;
};

// The colour code for the character at `offset`, or empty when it is no colour name.
std::string_view colour_code_at(std::string_view text, std::size_t offset, std::size_t end) {
    if (offset + 1 >= end || !is_lead_byte(byte_at(text, offset))) return {};
    const std::string_view name = text.substr(offset, 2);
    for (std::size_t n = 0; n * 2 < text::colour_names.size(); ++n) {
        if (text::colour_names.substr(n * 2, 2) == name) return text::colour_codes.substr(n * 7, 7);
    }
    return {};
}

bool starts_large(std::string_view line) {
    return without_leading_blanks(line).starts_with(text::big_mark);
}

// The result is written through a pointer into room made ahead for the line at hand: the most
// it can become and `slack` bytes more, so that stretches and tags are stored in fixed sizes
// that may run past their end (what follows writes over the excess).
constexpr std::size_t slack = 64;
constexpr std::size_t wide = 16;

// Copies text[from, from + length) to `out`, sixteen bytes at a time where that many more are
// there to read.
inline void copy_stretch(char*& out, const char* text_end, const char* from, std::size_t length) {
    if (static_cast<std::size_t>(text_end - from) >= length + wide) {
        std::size_t i = 0;
        do {
            std::memcpy(out + i, from + i, wide);
            i += wide;
        } while (i < length);
    } else if (length > 0) {
        std::memcpy(out, from, length);
    }
    out += length;
}

// A tag of up to eight bytes, stored as eight from a constant.
struct short_tag {
    std::uint64_t bytes;
    std::size_t size;
};
constexpr short_tag short_tag_of(std::string_view tag) {
    std::uint64_t bytes = 0;
    for (std::size_t i = tag.size(); i-- > 0;) {
        bytes = bytes << 8 | static_cast<unsigned char>(tag[i]);
    }
    return {bytes, tag.size()};
}
inline void put_tag(char*& out, short_tag tag) {
    std::memcpy(out, &tag.bytes, sizeof tag.bytes);  // little-endian: the tag's bytes in order
    out += tag.size;
}
constexpr short_tag stored_bold_tag = short_tag_of(text::bold_tag);
constexpr short_tag stored_bold_end_tag = short_tag_of(text::bold_end_tag);
constexpr short_tag stored_big_tag = short_tag_of(text::big_tag);
constexpr short_tag stored_big_end_tag = short_tag_of(text::big_end_tag);
constexpr short_tag stored_colour_end_tag = short_tag_of(text::colour_end_tag);
constexpr short_tag stored_no_tag = short_tag_of({});

inline void put_bytes(char*& out, std::string_view bytes) {
    std::memcpy(out, bytes.data(), bytes.size());
    out += bytes.size();
}

// The most that one mark can grow by: "［" and a colour name (4 bytes) become a closing tag and
// a colour tag.
constexpr std::size_t largest_growth = 7 + 22;
constexpr std::size_t line_end_growth = 7 + 6;

// Room for the conversion of a line of `length` bytes with `marks` marks.
constexpr std::size_t line_room(std::size_t length, std::size_t marks) {
    return length + marks * largest_growth + line_end_growth + slack;
}

// Writes the converted line text[start, end) at `out`, which has line_room for it, given the
// marks at its character starts; false when the line opens more than five coloured spans.
// `changed` is set when a mark was replaced.
bool write_converted_line(char*& out, std::string_view text, std::size_t start, std::size_t end,
                          bool big_armed, const mark* marks, std::size_t count, bool& changed) {
    const char* const in = text.data();
    const char* const in_end = in + text.size();
    bool colour_open = false;
    bool bold_open = false;
    int big_state = big_armed ? 1 : 0;
    std::size_t colour_count = 0;
    // Bold opens at a "＃" only when another lies at least two characters further on; the last
    // one of the line is the one to ask about.
    std::size_t last_bold = none;
    for (std::size_t n = 0; n < count; ++n) {
        if (marks[n].trail == bold_mark_trail) last_bold = marks[n].offset;
    }

    // Bytes from `unchanged` up to the next replaced mark reach the output as they are.
    std::size_t unchanged = start;
    auto replace = [&](std::size_t offset, std::size_t length, short_tag tag) {
        copy_stretch(out, in_end, in + unchanged, offset - unchanged);
        put_tag(out, tag);
        unchanged = offset + length;
        changed = true;
    };
    for (std::size_t n = 0; n < count; ++n) {
        const mark& m = marks[n];
        switch (m.trail) {
            case big_mark_trail:
                if (big_state == 1) {
                    replace(m.offset, 2, stored_big_tag);
                    big_state = 2;
                }
                break;
            case bold_mark_trail:
                if (bold_open) {
                    replace(m.offset, 2, stored_bold_end_tag);
                    bold_open = false;
                } else if (last_bold != none && last_bold > m.offset + 2) {
                    // The next character starts at offset + 2; any later start is two on.
                    replace(m.offset, 2, stored_bold_tag);
                    bold_open = true;
                }
                break;
            case colour_end_mark_trail:
                if (colour_open) {
                    replace(m.offset, 2, stored_colour_end_tag);
                    colour_open = false;
                }
                break;
            case colour_mark_trail: {
                // No colour name begins with 0x81, so the name is never a mark of the list.
                const std::string_view code = colour_code_at(text, m.offset + 2, end);
                if (code.empty()) break;
                if (++colour_count > colour_limit) return false;
                replace(m.offset, 4, colour_open ? stored_colour_end_tag : stored_no_tag);
                put_bytes(out, text::colour_tag_open);
                put_bytes(out, code);
                put_bytes(out, text::colour_tag_close);
                colour_open = true;
                break;
            }
            default:
                break;
        }
    }
    copy_stretch(out, in_end, in + unchanged, end - unchanged);
    if (colour_open) put_tag(out, stored_colour_end_tag);
    if (big_state > 0) put_tag(out, stored_big_end_tag);
    return true;
}

// The same for a line whose marks are all "＃" (at least two): they pair from the first, and
// the last of an odd count, or a pair's opening mark right before the line's last "＃", stays.
void write_bold_line(char*& written, std::string_view text, std::size_t start, std::size_t end,
                     const mark* marks, std::size_t count, bool& changed) {
    const char* const in = text.data();
    const char* const in_end = in + text.size();
    const std::size_t last_bold = marks[count - 1].offset;
    std::size_t unchanged = start;
    char* out = written;
    std::size_t n = 0;
    for (; n + 1 < count; n += 2) {
        const std::size_t opening = marks[n].offset;
        if (last_bold <= opening + 2) break;
        const std::size_t closing = marks[n + 1].offset;
        copy_stretch(out, in_end, in + unchanged, opening - unchanged);
        put_tag(out, stored_bold_tag);
        copy_stretch(out, in_end, in + opening + 2, closing - opening - 2);
        put_tag(out, stored_bold_end_tag);
        unchanged = closing + 2;
    }
    if (n > 0) changed = true;
    copy_stretch(out, in_end, in + unchanged, end - unchanged);
    written = out;
}

// Each mark's kind as a bit, from its second byte.
constexpr unsigned kind_of(unsigned char trail) {
    return 1U << (trail & 7U);
}
static_assert(kind_of(colour_mark_trail) != kind_of(colour_end_mark_trail) &&
              kind_of(colour_mark_trail) != kind_of(big_mark_trail) &&
              kind_of(colour_mark_trail) != kind_of(bold_mark_trail) &&
              kind_of(colour_end_mark_trail) != kind_of(big_mark_trail) &&
              kind_of(colour_end_mark_trail) != kind_of(bold_mark_trail) &&
              kind_of(big_mark_trail) != kind_of(bold_mark_trail));

bool is_terminator_at(const unsigned char* data, std::size_t size, std::size_t offset) {
    return size - offset >= text::line_terminator.size() &&
           std::memcmp(data + offset, text::line_terminator.data(), text::line_terminator.size()) ==
               0;
}

// Where the result goes. A byte_buffer is written in place, room made ahead.
class buffer_sink {
  public:
    buffer_sink(byte_buffer& result, std::size_t expected) : result_(result) {
        result.resize(expected);
    }
    void put(const char* bytes, std::size_t length) {
        make_room(length);
        if (length > 0) std::memcpy(result_.data() + used_, bytes, length);
        used_ += length;
    }
    // Room for `length` bytes at the end, to be kept with keep().
    char* room(std::size_t length) {
        make_room(length);
        return result_.data() + used_;
    }
    void keep(std::size_t length) { used_ += length; }
    void finish() { result_.resize(used_); }
    void clear() { result_.resize(0); }

  private:
    void make_room(std::size_t length) {
        if (used_ + length > result_.size()) {
            result_.resize(std::max(result_.size() * 2, used_ + length));
        }
    }
    byte_buffer& result_;
    std::size_t used_ = 0;
};

// A std::string clears the room it grows by, which would cost one more pass over the result:
// it is appended to, the converted lines from a buffer that stays in cache.
class string_sink {
  public:
    string_sink(std::string& result, std::size_t expected) : result_(result) {
        result.clear();
        result.reserve(expected);
    }
    void put(const char* bytes, std::size_t length) { result_.append(bytes, length); }
    char* room(std::size_t length) {
        thread_local std::vector<char> line(1024);
        if (line.size() < length) line.resize(length);
        line_ = line.data();
        return line_;
    }
    void keep(std::size_t length) { result_.append(line_, length); }
    void finish() {}
    void clear() { result_.clear(); }

  private:
    std::string& result_;
    char* line_ = nullptr;
};

template <class Buffer>
using sink_for = std::conditional_t<std::is_same_v<Buffer, std::string>, string_sink, buffer_sink>;

// Where the conversion of a source stands at the end of a line.
template <class Sink>
struct conversion {
    std::string_view source;
    Sink& out;
    std::size_t copied_up_to = 0;  // source bytes that have reached the result
    bool changed = false;
};

// Writes the line source[start, end), with `count` marks, where they change anything;
// false when the line opens more than five coloured spans.
template <class Sink>
bool end_line(conversion<Sink>& c, std::size_t start, std::size_t end, const mark* marks,
              std::size_t count) {
    unsigned kinds = 0;
    for (std::size_t n = 0; n < count; ++n) kinds |= kind_of(marks[n].trail);
    if (count == 0 || kinds == kind_of(colour_end_mark_trail) ||
        (count == 1 && kinds == kind_of(bold_mark_trail))) {
        return true;  // "］" alone, or one "＃", changes nothing
    }
    c.out.put(c.source.data() + c.copied_up_to, start - c.copied_up_to);
    char* const line = c.out.room(line_room(end - start, count));
    char* out = line;
    if (kinds == kind_of(bold_mark_trail)) {
        write_bold_line(out, c.source, start, end, marks, count, c.changed);
    } else {
        const bool big_armed = starts_large(c.source.substr(start, end - start));
        if (!write_converted_line(out, c.source, start, end, big_armed, marks, count, c.changed)) {
            return false;
        }
    }
    c.out.keep(static_cast<std::size_t>(out - line));
    c.copied_up_to = end;
    return true;
}

// Converts `source`, which holds its terminators already, into `result`; 0, or the number of the
// first line that fails (`result` is then empty). `changed` tells whether a mark was replaced;
// where none was, `result` holds the source's bytes, or more where a line was armed for large
// type without a mark to replace.
//
// One walk over the candidates of the source's blocks: the marks of a line are gathered, and at
// its terminator the line is written, the lines without a mark before it in one copy.
template <class Buffer>
std::size_t convert_source(std::string_view source, Buffer& result, bool& changed,
                           std::string* copy = nullptr) {
    const std::size_t size = source.size();
    const auto* data = reinterpret_cast<const unsigned char*>(source.data());
    sink_for<Buffer> sink(result, size + size / 8 + slack);
    conversion<sink_for<Buffer>> c{source, sink};
    // Kept from one call to the next: the converter calls this for every run of lines with marks.
    thread_local std::vector<mark> kept(256);
    mark* marks = kept.data();
    std::size_t room = kept.size();
    std::size_t count = 0;
    std::size_t line_number = 1;
    std::size_t start = 0;
    auto fail = [&] {
        sink.clear();
        changed = false;
        return line_number;
    };

    std::uint64_t candidates[detail::span];
    std::uint32_t offsets[detail::span * 64 + 4];
    std::uint64_t second_byte_first = 0;
    std::size_t filled = 0;
    for (std::size_t block = 0; block < size; block += 64 * filled) {
        filled = detail::find_span(source, block, true, second_byte_first, candidates);
        // The copy of the source, where one is asked for, while its bytes are in cache.
        if (copy != nullptr)
            copy->append(source.data() + block, std::min(size - block, 64 * filled));
        // The candidates' offsets first, four of a block without a branch (a note past the last
        // is written over): the walk over them then takes no branch on a block's count.
        std::size_t noted = 0;
        for (std::size_t i = 0; i < filled; ++i) {
            const auto base = static_cast<std::uint32_t>(64 * i);
            std::uint64_t left = candidates[i];
            for (int k = 0; k < 4; ++k) {
                offsets[noted] =
                    base + static_cast<std::uint32_t>(__builtin_ctzll(left | (1ULL << 63)));
                noted += left != 0 ? 1 : 0;
                left &= left - 1;
            }
            for (; left != 0; left &= left - 1) {
                offsets[noted++] = base + static_cast<std::uint32_t>(__builtin_ctzll(left));
            }
        }
        if (count + noted + 1 > room) {
            kept.resize(std::max(room * 2, count + noted + 1));
            marks = kept.data();
            room = kept.size();
        }
        for (std::size_t n = 0; n < noted; ++n) {
            const std::size_t offset = block + offsets[n];
            // A mark is noted without asking first: a "<" leaves its note to be written over.
            const bool is_mark = data[offset] == detail::mark_lead;
            marks[count] = {offset, data[offset + (is_mark ? 1 : 0)]};
            count += is_mark ? 1 : 0;
            if (is_mark || !is_terminator_at(data, size, offset)) continue;
            // Most lines have no mark: nothing to write for them yet.
            if (count != 0 && !end_line(c, start, offset, marks, count)) return fail();
            start = offset + text::line_terminator.size();
            ++line_number;
            count = 0;
        }
    }
    // Text after the last terminator is converted as a last line, written back without one.
    if (start < size && !end_line(c, start, size, marks, count)) return fail();
    sink.put(source.data() + c.copied_up_to, size - c.copied_up_to);
    sink.finish();
    changed = c.changed;
    return 0;
}

bool holds_terminator(std::string_view text) {
    return find_at_boundary(text, text::line_terminator) != none;
}

}  // namespace

marks_outcome convert_marks(std::string_view text) {
    converted_marks converted;
    converted.source.reserve(text.size() + text::line_terminator.size());
    std::size_t failed = 0;
    if (holds_terminator(text)) {
        failed = convert_source(text, converted.result, converted.changed, &converted.source);
    } else {
        converted.source.assign(text);
        converted.source.append(text::line_terminator);
        failed = convert_source(converted.source, converted.result, converted.changed);
    }
    if (failed != 0) return too_many_colours{failed};
    if (!converted.changed) converted.result.assign(converted.source);
    return converted;
}

std::variant<marks_change, too_many_colours> convert_marks_into(std::string_view text,
                                                                byte_buffer& result) {
    bool changed = false;
    std::size_t failed = 0;
    if (holds_terminator(text)) {
        failed = convert_source(text, result, changed);
    } else {
        failed = convert_source(std::string(text).append(text::line_terminator), result, changed);
    }
    if (failed != 0) return too_many_colours{failed};
    if (!changed) result.resize(0);
    return marks_change{changed};
}

colour_check check_colour_limit(std::string_view text) {
    colour_check checked;
    std::size_t colours = 0;
    mark_finder finder(text, true);
    for (found next = finder.next(); next.kind != found::end; next = finder.next()) {
        if (next.kind == found::terminator) {
            ++checked.lines;
            colours = 0;
            continue;
        }
        // A colour name is a lead byte, and no terminator starts at its second byte: the end of
        // the text bounds it as the end of its line does.
        if (next.trail == colour_mark_trail &&
            !colour_code_at(text, next.offset + 2, text.size()).empty() &&
            ++colours > colour_limit) {
            checked.refused_line = checked.lines + 1;
            checked.refused_offset = next.offset;
            return checked;
        }
    }
    return checked;
}

std::optional<std::string> convert_line(std::string_view line, bool big_armed) {
    std::vector<mark> marks;
    mark_finder finder(line, false);
    for (found next = finder.next(); next.kind == found::mark; next = finder.next()) {
        marks.push_back({next.offset, next.trail});
    }
    std::string result(line_room(line.size(), marks.size()), '\0');
    char* out = result.data();
    bool changed = false;
    if (!write_converted_line(out, line, 0, line.size(), big_armed, marks.data(), marks.size(),
                              changed)) {
        return std::nullopt;
    }
    result.resize(static_cast<std::size_t>(out - result.data()));
    return result;
}

}  // namespace bidloom::text
