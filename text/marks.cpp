#include "text/marks.hpp"

#include <vector>

#include "text/characters.hpp"
#include "text/fixed_texts.hpp"
#include "text/mark_finder.hpp"

namespace bidloom::text {

namespace {

constexpr std::size_t none = std::string_view::npos;
constexpr std::size_t colour_limit = 5;

// Every mark is 0x81 followed by one of these.
constexpr unsigned char mark_lead = 0x81;
constexpr unsigned char colour_mark_trail = 0x6D;      // ［
constexpr unsigned char colour_end_mark_trail = 0x6E;  // ］
constexpr unsigned char big_mark_trail = 0x7B;         // ＋
constexpr unsigned char bold_mark_trail = 0x94;        // ＃
static_assert(texts::colour_mark == "\x81\x6D" && texts::colour_end_mark == "\x81\x6E" &&
              texts::big_mark == "\x81\x7B" && texts::bold_mark == "\x81\x94");
static_assert(texts::line_terminator == "<BR>\r\n");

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
    for (std::size_t n = 0; n * 2 < texts::colour_names.size(); ++n) {
        if (texts::colour_names.substr(n * 2, 2) == name)
            return texts::colour_codes.substr(n * 7, 7);
    }
    return {};
}

bool starts_large(std::string_view line) {
    return without_leading_blanks(line).starts_with(texts::big_mark);
}

// Appends the converted line text[start, end) to `out`, given the marks at its character starts;
// false (with `out` partly written) when the line opens more than five coloured spans.
bool append_converted_line(std::string& out, std::string_view text, std::size_t start,
                           std::size_t end, bool big_armed, const std::vector<mark>& marks) {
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
        out.append(text.data() + unchanged, offset - unchanged);
        out.append(tag);
        unchanged = offset + length;
    };
    for (const mark& m : marks) {
        switch (m.trail) {
            case big_mark_trail:
                if (big_state == 1) {
                    replace(m.offset, 2, texts::big_tag);
                    big_state = 2;
                }
                break;
            case bold_mark_trail:
                if (bold_open) {
                    replace(m.offset, 2, texts::bold_end_tag);
                    bold_open = false;
                } else if (last_bold != none && last_bold > m.offset + 2) {
                    // The next character starts at offset + 2; any later start is two on.
                    replace(m.offset, 2, texts::bold_tag);
                    bold_open = true;
                }
                break;
            case colour_end_mark_trail:
                if (colour_open) {
                    replace(m.offset, 2, texts::colour_end_tag);
                    colour_open = false;
                }
                break;
            case colour_mark_trail: {
                // No colour name begins with 0x81, so the name is never a mark of the list.
                const std::string_view code = colour_code_at(text, m.offset + 2, end);
                if (code.empty()) break;
                if (++colour_count > colour_limit) return false;
                replace(m.offset, 4, colour_open ? texts::colour_end_tag : std::string_view{});
                out.append(texts::colour_tag_open);
                out.append(code);
                out.append(texts::colour_tag_close);
                colour_open = true;
                break;
            }
            default:
                break;
        }
    }
    out.append(text.data() + unchanged, end - unchanged);
    if (colour_open) out.append(texts::colour_end_tag);
    if (big_state > 0) out.append(texts::big_end_tag);
    return true;
}

bool converts_anything(const std::vector<mark>& marks) {
    for (const mark& m : marks) {
        if (m.trail != colour_end_mark_trail) return true;  // "］" alone changes nothing
    }
    return false;
}

}  // namespace

marks_outcome convert_marks(std::string_view text) {
    converted_marks converted;
    converted.source.reserve(text.size() + texts::line_terminator.size());
    converted.source.assign(text);
    if (find_at_boundary(text, texts::line_terminator) == none) {
        converted.source.append(texts::line_terminator);
    }
    const std::string_view source = converted.source;

    // Lines without marks are copied in bulk once a line needs converting; when none does, the
    // result is the source itself.
    mark_finder finder(source, true);
    std::vector<mark> marks;
    bool converting = false;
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
            if (!converting) {
                converted.result.reserve(source.size() + source.size() / 8);
                converting = true;
            }
            converted.result.append(source.data() + copied_up_to, start - copied_up_to);
            const bool big_armed = starts_large(source.substr(start, end - start));
            if (!append_converted_line(converted.result, source, start, end, big_armed, marks)) {
                return too_many_colours{line_number};
            }
            copied_up_to = end;
        }
        if (!terminated) break;
        start = end + texts::line_terminator.size();
        ++line_number;
        marks.clear();
    }
    if (!converting) {
        converted.result = converted.source;
    } else {
        converted.result.append(source.data() + copied_up_to, source.size() - copied_up_to);
    }
    return converted;
}

std::optional<std::string> convert_line(std::string_view line, bool big_armed) {
    std::vector<mark> marks;
    mark_finder finder(line, false);
    for (found next = finder.next(); next.kind == found::mark; next = finder.next()) {
        marks.push_back({next.offset, next.trail});
    }
    std::string out;
    out.reserve(line.size() + 32);
    if (!append_converted_line(out, line, 0, line.size(), big_armed, marks)) return std::nullopt;
    return out;
}

}  // namespace bidloom::text
