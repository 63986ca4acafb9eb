// The inline-mark conversion on any text:
// - in UTF-8 it gives the code page 932 result in UTF-8, for the text's characters that code page
//   932 holds (the others replaced);
// - converting its result again finds nothing to change;
// - the text is converted line by line, each line as convert_line converts it, and a failure names
//   the first line that opens more than five coloured spans;
// - every character that is not a mark reaches the result unchanged and in order, and the tags
//   written open and close as the marks allow: coloured spans neither nest nor outlive their line,
//   bold never stays open at a line's end, large type encloses the line after its leading blanks.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/codepage/codepage.hpp"
#include "text/characters.hpp"
#include "text/fuzz/fuzz_check.hpp"
#include "text/marks.hpp"
#include "text/tags.hpp"
#include "text/utf8.hpp"

namespace {

using namespace bidloom;
using text::character_length_at;

constexpr std::string_view terminator = text::line_terminator;

struct split_text {
    std::vector<std::string_view> lines;  // each ended by a terminator
    std::string_view rest;                // after the last terminator
};

// The lines of a text, cut at terminators that start on a character boundary.
split_text split_lines(std::string_view source) {
    split_text split;
    std::size_t line_start = 0;
    std::size_t at = 0;
    while (at < source.size()) {
        if (source.substr(at).starts_with(terminator)) {
            split.lines.push_back(source.substr(line_start, at - line_start));
            at += terminator.size();
            line_start = at;
        } else {
            at += character_length_at(source, at);
        }
    }
    split.rest = source.substr(line_start);
    return split;
}

bool starts_large(std::string_view line) {
    return text::without_leading_blanks(line).starts_with(text::big_mark);
}

bool is_colour_name(std::string_view character) {
    for (const text::mark_character& name : text::colour_names_table) {
        if (name.cp932 == character) return true;
    }
    return false;
}

// What a line (one that holds no "<") or its conversion is made of: the characters that are neither
// marks nor colour names, in order, and how many of each mark, colour name and tag it holds.
struct inventory {
    std::string plain;
    std::size_t colour_marks = 0, colour_end_marks = 0, bold_marks = 0, big_marks = 0;
    std::size_t colour_names = 0;
    std::size_t colour_tags = 0, colour_end_tags = 0, bold_tags = 0, big_tags = 0;
};

bool is_colour_tag(std::string_view tag);

inventory take_inventory(std::string_view line) {
    inventory found;
    std::size_t at = 0;
    while (at < line.size()) {
        if (line[at] == '<') {
            const std::size_t end = line.find('>', at);
            FUZZ_CHECK(end != std::string_view::npos);
            const std::string_view tag = line.substr(at, end + 1 - at);
            if (is_colour_tag(tag)) ++found.colour_tags;
            if (tag == text::colour_end_tag) ++found.colour_end_tags;
            if (tag == text::bold_tag || tag == text::bold_end_tag) ++found.bold_tags;
            if (tag == text::big_tag || tag == text::big_end_tag) ++found.big_tags;
            at = end + 1;
            continue;
        }
        const std::string_view character = line.substr(at, character_length_at(line, at));
        if (character == text::colour_mark) {
            ++found.colour_marks;
        } else if (character == text::colour_end_mark) {
            ++found.colour_end_marks;
        } else if (character == text::bold_mark) {
            ++found.bold_marks;
        } else if (character == text::big_mark) {
            ++found.big_marks;
        } else if (is_colour_name(character)) {
            ++found.colour_names;
        } else {
            found.plain += character;
        }
        at += character.size();
    }
    return found;
}

// Every character that is no mark reaches the conversion in order; each mark either stays or
// becomes its tag (a "］" becomes one of the "</FONT>", which also close spans at the line's end).
void check_kept(std::string_view line, std::string_view converted) {
    const inventory before = take_inventory(line);
    const inventory after = take_inventory(converted);
    FUZZ_CHECK(before.colour_tags + before.colour_end_tags + before.bold_tags + before.big_tags ==
               0);
    FUZZ_CHECK(after.plain == before.plain);
    FUZZ_CHECK(before.bold_marks == after.bold_marks + after.bold_tags);
    FUZZ_CHECK(before.big_marks == after.big_marks + after.big_tags / 2);
    FUZZ_CHECK(before.colour_marks == after.colour_marks + after.colour_tags);
    FUZZ_CHECK(before.colour_names == after.colour_names + after.colour_tags);
    FUZZ_CHECK(before.colour_end_marks >= after.colour_end_marks);
    FUZZ_CHECK(before.colour_end_marks - after.colour_end_marks <= after.colour_end_tags);
}

bool is_colour_tag(std::string_view tag) {
    if (!tag.starts_with(text::colour_tag_open) || !tag.ends_with(text::colour_tag_close)) {
        return false;
    }
    const std::string_view code = tag.substr(text::colour_tag_open.size(), 7);
    if (tag.size() != text::colour_tag_open.size() + 7 + text::colour_tag_close.size())
        return false;
    for (const text::mark_character& name : text::colour_names_table) {
        if (name.tag == code) return true;
    }
    return false;
}

// The tags of one converted line (from a line that held no "<") in an order the marks allow.
void check_tags(std::string_view converted, bool big_armed) {
    bool colour_open = false;
    bool bold_open = false;
    bool big_seen = false;
    std::size_t colours = 0;
    std::size_t at = 0;
    const std::size_t leading_blanks =
        converted.size() - text::without_leading_blanks(converted).size();
    while (at < converted.size()) {
        if (converted[at] != '<') {
            at += character_length_at(converted, at);
            continue;
        }
        const std::size_t end = converted.find('>', at) + 1;
        const std::string_view tag = converted.substr(at, end - at);
        if (is_colour_tag(tag)) {
            FUZZ_CHECK(!colour_open);
            colour_open = true;
            ++colours;
        } else if (tag == text::colour_end_tag) {
            FUZZ_CHECK(colour_open);
            colour_open = false;
        } else if (tag == text::bold_tag) {
            FUZZ_CHECK(!bold_open);
            bold_open = true;
        } else if (tag == text::bold_end_tag) {
            FUZZ_CHECK(bold_open);
            bold_open = false;
        } else if (tag == text::big_tag) {
            FUZZ_CHECK(big_armed && !big_seen && at == leading_blanks);
            big_seen = true;
        } else {
            FUZZ_CHECK(tag == text::big_end_tag);
            FUZZ_CHECK(big_seen && end == converted.size());
        }
        at = end;
    }
    FUZZ_CHECK(!colour_open && !bold_open);
    FUZZ_CHECK(big_seen == big_armed);
    FUZZ_CHECK(big_seen == converted.ends_with(text::big_end_tag));
    FUZZ_CHECK(colours <= 5);
}

// The text with every "<" replaced, but for those of line terminators.
std::string without_other_tags(std::string_view text) {
    std::string replaced(text);
    for (std::size_t at = 0; at < replaced.size(); ++at) {
        if (replaced[at] == '<' && !std::string_view(replaced).substr(at).starts_with(terminator)) {
            replaced[at] = '(';  // no second byte of a mark
        }
    }
    return replaced;
}

// The whole conversion against its lines, and its result converted once more.
void check_conversion(std::string_view text) {
    const text::marks_outcome outcome = text::convert_marks(text);

    std::string source(text);
    if (text::find_at_boundary(text, terminator) == std::string_view::npos) source += terminator;
    const split_text split = split_lines(source);

    std::vector<std::string_view> lines = split.lines;
    if (!split.rest.empty()) lines.push_back(split.rest);
    std::string expected;
    std::optional<std::size_t> failing_line;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::optional<std::string> line =
            text::convert_line(lines[n], starts_large(lines[n]));
        if (!line) {
            failing_line = n + 1;
            break;
        }
        expected += *line;
        if (n < split.lines.size()) expected += terminator;
    }

    if (failing_line) {
        FUZZ_CHECK(std::holds_alternative<text::too_many_colours>(outcome));
        FUZZ_CHECK(std::get<text::too_many_colours>(outcome).line_number == *failing_line);
        return;
    }
    FUZZ_CHECK(std::holds_alternative<text::converted_marks>(outcome));
    const auto& converted = std::get<text::converted_marks>(outcome);
    FUZZ_CHECK(converted.source == source);
    FUZZ_CHECK(converted.result == expected);

    // Converting the result finds nothing more to change. (Its source may have gained a terminator:
    // a lone lead byte at the end takes the "<" of the one appended the first time.)
    const text::marks_outcome again = text::convert_marks(converted.result);
    FUZZ_CHECK(std::holds_alternative<text::converted_marks>(again));
    const auto& second = std::get<text::converted_marks>(again);
    FUZZ_CHECK(second.result == second.source);
    FUZZ_CHECK(second.source.starts_with(converted.result));
}

// Line by line, on a text whose only "<" are those of its terminators.
void check_lines(std::string_view text) {
    const split_text split = split_lines(text);
    std::vector<std::string_view> lines = split.lines;
    lines.push_back(split.rest);
    for (const std::string_view piece : lines) {
        std::string line(piece);
        // A lead byte in the last place would take the "<" of a tag written after it.
        if (!line.empty() && text::is_lead_byte(static_cast<unsigned char>(line.back())) &&
            text::character_count(line) ==
                text::character_count(line.substr(0, line.size() - 1)) + 1) {
            line += ' ';
        }
        const bool big_armed = starts_large(line);
        const std::optional<std::string> converted = text::convert_line(line, big_armed);
        if (!converted) continue;
        check_tags(*converted, big_armed);
        check_kept(line, *converted);
    }
}

// Code page 932 as UTF-8 where every character comes back as its bytes.
std::optional<std::string> as_utf8(std::string_view bytes) {
    const std::u16string units = platform::cp932_to_utf16(bytes);
    const auto back = platform::utf16_to_cp932_exact(units);
    if (!back || *back != bytes) return std::nullopt;
    return text::utf16_to_utf8(units);
}

// The text's characters that come back from UTF-8 as their bytes, each other one as "?".
std::string held_characters(std::string_view source) {
    if (as_utf8(source)) return std::string(source);
    std::string held;
    for (std::size_t at = 0; at < source.size();) {
        const std::string_view character = source.substr(at, character_length_at(source, at));
        held += as_utf8(character) ? std::string(character) : std::string("?");
        at += character.size();
    }
    return held;
}

// The conversion in UTF-8 against that in code page 932.
void check_utf8(std::string_view source) {
    const std::string text = held_characters(source);
    const std::optional<std::string> utf8 = as_utf8(text);
    FUZZ_CHECK(utf8.has_value());
    const text::marks_outcome outcome = text::convert_marks(text);
    text::byte_buffer result;
    const auto in_utf8 = text::convert_marks_into(*utf8, result, text::encoding::utf8);
    if (const auto* failed = std::get_if<text::too_many_colours>(&outcome)) {
        const auto* failed_utf8 = std::get_if<text::too_many_colours>(&in_utf8);
        FUZZ_CHECK(failed_utf8 != nullptr && failed_utf8->line_number == failed->line_number);
        return;
    }
    const auto& converted = std::get<text::converted_marks>(outcome);
    FUZZ_CHECK(std::holds_alternative<text::marks_change>(in_utf8));
    FUZZ_CHECK(std::get<text::marks_change>(in_utf8).changed == converted.changed);
    if (converted.changed) FUZZ_CHECK(as_utf8(converted.result) == std::string(result.view()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_conversion(text);
    check_lines(without_other_tags(text));
    check_utf8(text);
    return 0;
}
