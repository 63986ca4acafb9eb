#include "text/marks.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "text/characters.hpp"
#include "text/mark_finder.hpp"
#include "text/mark_lines.hpp"
#include "text/tags.hpp"

namespace bidloom::text {

namespace {

using detail::found;
using detail::mark;
using detail::mark_finder;

constexpr std::size_t none = std::string_view::npos;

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
template <encoding E, class Sink>
bool end_line(conversion<Sink>& c, std::size_t start, std::size_t end, const mark* marks,
              std::size_t count, std::size_t& refused) {
    const unsigned roles = detail::roles_of<E>(marks, count);
    if (!detail::may_change(roles, count)) return true;
    c.out.put(c.source.data() + c.copied_up_to, start - c.copied_up_to);
    char* const line = c.out.room(detail::line_room(end - start, count));
    char* out = line;
    if (!detail::write_line<E>(out, c.source, start, end, marks, count, roles, c.changed,
                               refused)) {
        return false;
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
template <encoding E, class Buffer>
std::size_t convert_source(std::string_view source, Buffer& result, bool& changed,
                           std::size_t& refused, std::string* copy = nullptr) {
    const std::size_t size = source.size();
    const auto* data = reinterpret_cast<const unsigned char*>(source.data());
    sink_for<Buffer> sink(result, size + size / 8 + detail::slack);
    conversion<sink_for<Buffer>> c{source, sink};
    // Room of the call's own: kept in storage of the thread, it made the converter's threads
    // crash as they ended, now and then, in the build for Windows (mingw-w64, under Wine).
    std::vector<mark> kept(256);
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
        filled = detail::find_span<E>(source, block, true, second_byte_first, candidates);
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
            const bool is_mark = data[offset] == detail::mark_lead<E>;
            marks[count] = {offset, data[offset + (is_mark ? detail::mark_size<E> - 1 : 0)]};
            count += is_mark ? 1 : 0;
            if (is_mark || !is_terminator_at(data, size, offset)) continue;
            // Most lines have no mark: nothing to write for them yet.
            if (count != 0 && !end_line<E>(c, start, offset, marks, count, refused)) return fail();
            start = offset + text::line_terminator.size();
            ++line_number;
            count = 0;
        }
    }
    // Text after the last terminator is converted as a last line, written back without one.
    if (start < size && !end_line<E>(c, start, size, marks, count, refused)) return fail();
    sink.put(source.data() + c.copied_up_to, size - c.copied_up_to);
    sink.finish();
    changed = c.changed;
    return 0;
}

// Where the conversion finds a line terminator: at a character start.
template <encoding E>
std::size_t first_terminator(std::string_view text) {
    if constexpr (E == encoding::utf8) {
        return text.find(text::line_terminator);
    } else {
        return find_at_boundary(text, text::line_terminator);
    }
}

template <encoding E>
bool holds_terminator(std::string_view text) {
    return first_terminator<E>(text) != none;
}

template <encoding E>
std::variant<marks_change, too_many_colours> convert_into(std::string_view text,
                                                          byte_buffer& result) {
    bool changed = false;
    std::size_t failed = 0;
    std::size_t refused = 0;
    if (holds_terminator<E>(text)) {
        failed = convert_source<E>(text, result, changed, refused);
    } else {
        failed = convert_source<E>(std::string(text).append(text::line_terminator), result, changed,
                                   refused);
    }
    if (failed != 0) return too_many_colours{failed, refused};
    if (!changed) result.resize(0);
    return marks_change{changed};
}

template <encoding E>
colour_check check_colours(std::string_view text) {
    colour_check checked;
    std::size_t colours = 0;
    mark_finder<E> finder(text, true);
    for (found next = finder.next(); next.kind != found::end; next = finder.next()) {
        if (next.kind == found::terminator) {
            ++checked.lines;
            colours = 0;
            continue;
        }
        // A colour name is a whole character, and no terminator starts inside it: the end of the
        // text bounds it as the end of its line does.
        if (detail::role_of<E>(next.trail) == mark_role::colour_open &&
            !detail::colour_code_at<E>(text, next.offset + detail::mark_size<E>, text.size())
                 .empty() &&
            ++colours > colour_limit) {
            checked.refused_line = checked.lines + 1;
            checked.refused_offset = next.offset;
            return checked;
        }
    }
    return checked;
}

template <encoding E>
std::optional<std::string> line_of(std::string_view line, bool big_armed) {
    std::vector<mark> marks;
    mark_finder<E> finder(line, false);
    for (found next = finder.next(); next.kind == found::mark; next = finder.next()) {
        marks.push_back({next.offset, next.trail});
    }
    std::string result(detail::line_room(line.size(), marks.size()), '\0');
    char* out = result.data();
    bool changed = false;
    std::size_t refused = 0;
    if (!detail::write_converted_line<E>(out, line, 0, line.size(), big_armed, marks.data(),
                                         marks.size(), changed, refused)) {
        return std::nullopt;
    }
    result.resize(static_cast<std::size_t>(out - result.data()));
    return result;
}

}  // namespace

marks_outcome convert_marks(std::string_view text) {
    converted_marks converted;
    converted.source.reserve(text.size() + text::line_terminator.size());
    std::size_t failed = 0;
    std::size_t refused = 0;
    if (holds_terminator<encoding::cp932>(text)) {
        failed = convert_source<encoding::cp932>(text, converted.result, converted.changed, refused,
                                                 &converted.source);
    } else {
        converted.source.assign(text);
        converted.source.append(text::line_terminator);
        failed = convert_source<encoding::cp932>(converted.source, converted.result,
                                                 converted.changed, refused);
    }
    if (failed != 0) return too_many_colours{failed, refused};
    if (!converted.changed) converted.result.assign(converted.source);
    return converted;
}

std::variant<marks_change, too_many_colours> convert_marks_into(std::string_view text,
                                                                byte_buffer& result, encoding in) {
    return in == encoding::utf8 ? convert_into<encoding::utf8>(text, result)
                                : convert_into<encoding::cp932>(text, result);
}

colour_check check_colour_limit(std::string_view text, encoding in) {
    return in == encoding::utf8 ? check_colours<encoding::utf8>(text)
                                : check_colours<encoding::cp932>(text);
}

std::optional<std::string> convert_line(std::string_view line, bool big_armed, encoding in) {
    return in == encoding::utf8 ? line_of<encoding::utf8>(line, big_armed)
                                : line_of<encoding::cp932>(line, big_armed);
}

std::size_t find_terminator(std::string_view text, encoding in) {
    return in == encoding::utf8 ? first_terminator<encoding::utf8>(text)
                                : first_terminator<encoding::cp932>(text);
}

bool starts_large_type(std::string_view line, encoding in) {
    return in == encoding::utf8 ? detail::starts_large<encoding::utf8>(line)
                                : detail::starts_large<encoding::cp932>(line);
}

}  // namespace bidloom::text
