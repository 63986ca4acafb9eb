#include "text/marks.hpp"

#include <algorithm>
#include <cstring>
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

// The result, written through a pointer into a buffer that is grown ahead of the writing and cut
// to its length at the end. (A std::string clears its new room as it grows; the room is grown a
// few times only, so that costs about one more pass over the result.)
template <class Buffer>
class writer {
  public:
    explicit writer(Buffer& out) : out_(out) {}

    void make_room(std::size_t more) {
        if (used_ + more > out_.size()) out_.resize(std::max(out_.size() * 2, used_ + more));
    }
    // Only after make_room for at least these bytes.
    void put(const char* bytes, std::size_t length) {
        if (length == 0)
            return;  // an empty view may have no data at all, which memcpy may not take
        std::memcpy(out_.data() + used_, bytes, length);
        used_ += length;
    }
    void put(std::string_view bytes) { put(bytes.data(), bytes.size()); }
    // The same for a stretch of `text` that is mostly short: sixteen bytes are copied at once
    // where they are there to read and room for them was made.
    void put_stretch(std::string_view text, std::size_t from, std::size_t length) {
        if (length <= short_stretch && text.size() - from >= short_stretch) {
            std::memcpy(out_.data() + used_, text.data() + from, short_stretch);
            used_ += length;
        } else {
            put(text.data() + from, length);
        }
    }
    static constexpr std::size_t short_stretch = 16;
    void finish() { out_.resize(used_); }

  private:
    Buffer& out_;
    std::size_t used_ = 0;
};

// The most that one mark can grow by: "［" and a colour name (4 bytes) become a closing tag and
// a colour tag.
constexpr std::size_t largest_growth = 7 + 22;
constexpr std::size_t line_end_growth = 7 + 6;

// Writes the converted line text[start, end), given the marks at its character starts; false when
// the line opens more than five coloured spans. `changed` is set when a mark was replaced.
template <class Buffer>
bool write_converted_line(writer<Buffer>& out, std::string_view text, std::size_t start,
                          std::size_t end, bool big_armed, const std::vector<mark>& marks,
                          bool& changed) {
    out.make_room(end - start + marks.size() * largest_growth + line_end_growth +
                  writer<Buffer>::short_stretch);
    bool colour_open = false;
    bool bold_open = false;
    int big_state = big_armed ? 1 : 0;
    std::size_t colour_count = 0;
    // Bold opens at a "＃" only when another lies at least two characters further on; the last
    // one of the line is the one to ask about.
    std::size_t last_bold = none;
    for (const mark& m : marks) {
        if (m.trail == bold_mark_trail) last_bold = m.offset;
    }

    // Bytes from `unchanged` up to the next replaced mark reach the output as they are.
    std::size_t unchanged = start;
    auto replace = [&](std::size_t offset, std::size_t length, std::string_view tag) {
        out.put_stretch(text, unchanged, offset - unchanged);
        out.put(tag);
        unchanged = offset + length;
        changed = true;
    };
    for (const mark& m : marks) {
        switch (m.trail) {
            case big_mark_trail:
                if (big_state == 1) {
                    replace(m.offset, 2, text::big_tag);
                    big_state = 2;
                }
                break;
            case bold_mark_trail:
                if (bold_open) {
                    replace(m.offset, 2, text::bold_end_tag);
                    bold_open = false;
                } else if (last_bold != none && last_bold > m.offset + 2) {
                    // The next character starts at offset + 2; any later start is two on.
                    replace(m.offset, 2, text::bold_tag);
                    bold_open = true;
                }
                break;
            case colour_end_mark_trail:
                if (colour_open) {
                    replace(m.offset, 2, text::colour_end_tag);
                    colour_open = false;
                }
                break;
            case colour_mark_trail: {
                // No colour name begins with 0x81, so the name is never a mark of the list.
                const std::string_view code = colour_code_at(text, m.offset + 2, end);
                if (code.empty()) break;
                if (++colour_count > colour_limit) return false;
                replace(m.offset, 4, colour_open ? text::colour_end_tag : std::string_view{});
                out.put(text::colour_tag_open);
                out.put(code);
                out.put(text::colour_tag_close);
                colour_open = true;
                break;
            }
            default:
                break;
        }
    }
    out.put(text.data() + unchanged, end - unchanged);
    if (colour_open) out.put(text::colour_end_tag);
    if (big_state > 0) out.put(text::big_end_tag);
    return true;
}

bool converts_anything(const std::vector<mark>& marks) {
    for (const mark& m : marks) {
        if (m.trail != colour_end_mark_trail) return true;  // "］" alone changes nothing
    }
    return false;
}

// Converts `source`, which holds its terminators already, into `result`; 0, or the number of the
// first line that fails. `changed` tells whether the result differs from the source; when it does
// not, `result` is left empty.
template <class Buffer>
std::size_t convert_source(std::string_view source, Buffer& result, bool& changed) {
    changed = false;
    result.resize(0);
    writer<Buffer> out(result);
    // Until a mark has changed a line, lines with marks are converted aside; the first changed
    // line brings the lines before it along in one copy.
    // Kept from one call to the next: the converter calls this for every run of lines with marks.
    thread_local std::string aside;
    thread_local std::vector<mark> marks;
    marks.clear();
    mark_finder finder(source, true);
    std::size_t copied_up_to = 0;
    std::size_t line_number = 1;
    std::size_t start = 0;
    while (true) {
        const found next = finder.next();
        if (next.kind == found::mark) {
            marks.push_back({next.offset, next.trail});
            continue;
        }
        const bool terminated = next.kind == found::terminator;
        // Text after the last terminator is converted as a last line, written back without one.
        if (!terminated && start == source.size()) break;
        const std::size_t end = next.offset;
        if (converts_anything(marks)) {
            const bool big_armed = starts_large(source.substr(start, end - start));
            if (changed) {
                out.make_room(start - copied_up_to);
                out.put(source.data() + copied_up_to, start - copied_up_to);
                if (!write_converted_line(out, source, start, end, big_armed, marks, changed)) {
                    result.resize(0);
                    changed = false;
                    return line_number;
                }
                copied_up_to = end;
            } else {
                aside.clear();
                writer<std::string> line(aside);
                if (!write_converted_line(line, source, start, end, big_armed, marks, changed)) {
                    return line_number;
                }
                line.finish();
                if (changed) {
                    result.resize(source.size() + source.size() / 8 + 64);
                    out.make_room(start + aside.size());
                    out.put(source.data(), start);
                    out.put(aside);
                    copied_up_to = end;
                }
            }
        }
        if (!terminated) break;
        start = end + text::line_terminator.size();
        ++line_number;
        marks.clear();
    }
    if (changed) {
        out.make_room(source.size() - copied_up_to);
        out.put(source.data() + copied_up_to, source.size() - copied_up_to);
        out.finish();
    }
    return 0;
}

bool holds_terminator(std::string_view text) {
    return find_at_boundary(text, text::line_terminator) != none;
}

}  // namespace

marks_outcome convert_marks(std::string_view text) {
    converted_marks converted;
    converted.source.reserve(text.size() + text::line_terminator.size());
    converted.source.assign(text);
    if (!holds_terminator(text)) converted.source.append(text::line_terminator);
    const std::size_t failed =
        convert_source(converted.source, converted.result, converted.changed);
    if (failed != 0) return too_many_colours{failed};
    if (!converted.changed) converted.result = converted.source;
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
    std::string result;
    writer<std::string> out(result);
    bool changed = false;
    if (!write_converted_line(out, line, 0, line.size(), big_armed, marks, changed)) {
        return std::nullopt;
    }
    out.finish();
    return result;
}

}  // namespace bidloom::text
