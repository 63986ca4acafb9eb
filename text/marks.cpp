#include "text/marks.hpp"

#include "text/characters.hpp"
#include "text/fixed_texts.hpp"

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

unsigned char byte_at(std::string_view text, std::size_t offset) {
    return static_cast<unsigned char>(text[offset]);
}

// Offset of the character after the one at `offset`.
std::size_t next_character(std::string_view text, std::size_t offset) {
    return offset + character_length_at(text, offset);
}

// The colour code for the character at `offset`, or empty when it is no colour name.
std::string_view colour_code_at(std::string_view line, std::size_t offset) {
    if (offset + 1 >= line.size() || !is_lead_byte(byte_at(line, offset))) return {};
    const std::string_view name = line.substr(offset, 2);
    for (std::size_t n = 0; n * 2 < texts::colour_names.size(); ++n) {
        if (texts::colour_names.substr(n * 2, 2) == name)
            return texts::colour_codes.substr(n * 7, 7);
    }
    return {};
}

bool starts_large(std::string_view line) {
    return without_leading_blanks(line).starts_with(texts::big_mark);
}

// Byte offset of the last "＃" character of the line, or none.
std::size_t last_bold_mark(std::string_view line) {
    std::size_t last = none;
    for (std::size_t offset = 0; offset < line.size(); offset = next_character(line, offset)) {
        if (byte_at(line, offset) == mark_lead && offset + 1 < line.size() &&
            byte_at(line, offset + 1) == bold_mark_trail) {
            last = offset;
        }
    }
    return last;
}

// Appends the converted line to `out`; false (with `out` partly written) when the line opens more
// than five coloured spans. `last_bold` is the offset of the line's last "＃": bold opens at a "＃"
// only when another one lies at least two characters further on, and the last one is the one to ask
// about.
bool append_converted_line(std::string& out, std::string_view line, bool big_armed,
                           std::size_t last_bold) {
    bool colour_open = false;
    bool bold_open = false;
    int big_state = big_armed ? 1 : 0;
    std::size_t colour_count = 0;

    // Bytes from `unchanged` up to the cursor reach the output as they are, in one append.
    std::size_t unchanged = 0;
    auto replace = [&](std::size_t mark_offset, std::size_t mark_length, std::string_view tag) {
        out.append(line.data() + unchanged, mark_offset - unchanged);
        out.append(tag);
        unchanged = mark_offset + mark_length;
    };

    std::size_t offset = 0;
    while (offset < line.size()) {
        const unsigned char lead = byte_at(line, offset);
        if (lead != mark_lead || offset + 1 >= line.size()) {
            offset = next_character(line, offset);
            continue;
        }
        switch (byte_at(line, offset + 1)) {
            case big_mark_trail:
                if (big_state == 1) {
                    replace(offset, 2, texts::big_tag);
                    big_state = 2;
                }
                break;
            case bold_mark_trail:
                if (bold_open) {
                    replace(offset, 2, texts::bold_end_tag);
                    bold_open = false;
                } else if (last_bold != none && last_bold > offset + 2) {
                    // The character after this one starts at offset + 2; any later start is two on.
                    replace(offset, 2, texts::bold_tag);
                    bold_open = true;
                }
                break;
            case colour_end_mark_trail:
                if (colour_open) {
                    replace(offset, 2, texts::colour_end_tag);
                    colour_open = false;
                }
                break;
            case colour_mark_trail: {
                const std::string_view code = colour_code_at(line, offset + 2);
                if (code.empty()) break;
                if (++colour_count > colour_limit) return false;
                replace(offset, 4, colour_open ? texts::colour_end_tag : std::string_view{});
                out.append(texts::colour_tag_open);
                out.append(code);
                out.append(texts::colour_tag_close);
                colour_open = true;
                offset += 4;  // the colour name goes with the mark
                continue;
            }
            default:
                break;
        }
        offset += 2;
    }
    out.append(line.data() + unchanged, line.size() - unchanged);
    if (colour_open) out.append(texts::colour_end_tag);
    if (big_state > 0) out.append(texts::big_end_tag);
    return true;
}

// What the conversion needs to know of one line, learnt while its terminator is sought.
struct line_facts {
    std::size_t end;  // offset of the terminator, or of the end of the text
    bool terminated;
    bool has_marks;         // holds a "［", "＃" or "＋"; a "］" alone converts nothing
    std::size_t last_bold;  // offset of the last "＃", or none
};

line_facts scan_line(std::string_view text, std::size_t start) {
    line_facts facts{text.size(), false, false, none};
    const std::size_t size = text.size();
    std::size_t offset = start;
    while (offset < size) {
        const unsigned char byte = byte_at(text, offset);
        if (is_lead_byte(byte)) {
            if (byte == mark_lead && offset + 1 < size) {
                const unsigned char trail = byte_at(text, offset + 1);
                if (trail == bold_mark_trail) {
                    facts.last_bold = offset;
                    facts.has_marks = true;
                } else if (trail == colour_mark_trail || trail == big_mark_trail) {
                    facts.has_marks = true;
                }
            }
            offset += 2;  // a lead byte takes the next byte, a "<" included
        } else if (byte == '<' && text.compare(offset, texts::line_terminator.size(),
                                               texts::line_terminator) == 0) {
            facts.end = offset;
            facts.terminated = true;
            return facts;
        } else {
            offset += 1;
        }
    }
    return facts;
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
    bool converting = false;
    std::size_t copied_up_to = 0;
    std::size_t line_number = 0;
    std::size_t start = 0;
    while (start < source.size()) {
        ++line_number;
        const line_facts facts = scan_line(source, start);
        if (facts.has_marks) {
            if (!converting) {
                converted.result.reserve(source.size() + source.size() / 8);
                converting = true;
            }
            converted.result.append(source.data() + copied_up_to, start - copied_up_to);
            const std::string_view line = source.substr(start, facts.end - start);
            if (!append_converted_line(converted.result, line, starts_large(line),
                                       facts.last_bold == none ? none : facts.last_bold - start)) {
                return too_many_colours{line_number};
            }
            copied_up_to = facts.end;
        }
        // Text after the last terminator is converted as a last line, written back without one.
        start = facts.terminated ? facts.end + texts::line_terminator.size() : facts.end;
    }
    if (!converting) {
        converted.result = converted.source;
    } else {
        converted.result.append(source.data() + copied_up_to, source.size() - copied_up_to);
    }
    return converted;
}

std::optional<std::string> convert_line(std::string_view line, bool big_armed) {
    std::string out;
    out.reserve(line.size() + 32);
    if (!append_converted_line(out, line, big_armed, last_bold_mark(line))) return std::nullopt;
    return out;
}

}  // namespace bidloom::text
