#include "cli/block_conversion.hpp"

#include <algorithm>
#include <optional>
#include <variant>

#include "text/listing_conversion.hpp"
#include "text/listing_lines.hpp"
#include "text/marks.hpp"
#include "text/tags.hpp"

namespace bidloom::cli {

namespace {

constexpr std::size_t none = std::string_view::npos;

// Whether the conversion finds a line terminator in `lines`.
bool holds_terminator(std::string_view lines, text::encoding encoding) {
    return text::find_terminator(lines, encoding) != none;
}

}  // namespace

void convert_block(const block_rules& rules, const block& b, block_work work, bool measure_share,
                   converted_block& out) {
    out.result = {};
    out.ill_formed = none;
    out.refused_line = 0;
    out.share = {};
    out.share_bounded = false;
    out.stray = none;
    out.lines.resize(0);
    const std::string_view bytes = b.bytes();
    if (bytes.empty()) return;
    const text::encoding encoding = rules.encoding();
    // Whether the check sees the block well within the rules without reading its lines, as it
    // sees most blocks; known where found with the share's bound.
    const bool checks_colours =
        work == block_work::check && rules.what() != conversion::breaks_only;
    std::optional<bool> surely_within;
    if (encoding == text::encoding::utf8) {
        out.ill_formed = text::first_utf8_fault(bytes);
        if (out.ill_formed != none) return;
    } else if (measure_share) {
        // Most blocks are wholly UTF-8 or wholly not.
        out.stray = text::first_utf8_fault(bytes);
        if (out.stray == none) {
            out.share = text::share_of_well_formed(bytes);
        } else {
            // Text of code page 932 is seen not to be mostly UTF-8 from a bound, which costs a
            // fraction of the share's measure (and less in the check's reading of the bytes).
            if (checks_colours) {
                surely_within = rules.surely_within_colour_limit(bytes, &out.share);
            } else {
                out.share = text::utf8_share_bound(bytes);
            }
            out.share_bounded = !out.share.most_in_sequences();
            if (!out.share_bounded) out.share = text::measure_utf8(bytes);
        }
    }
    if (work == block_work::check) {
        if (!checks_colours) return;
        if (!surely_within) surely_within = rules.surely_within_colour_limit(bytes);
        if (*surely_within) return;
    }
    // Room for the usual growth of the lines, once.
    out.lines.reserve(bytes.size() + bytes.size() / 4 + 4096);
    if (work == block_work::convert && rules.what() != conversion::marks_only) {
        // The lines, Execute and the marks in one pass over the block, where it holds nothing
        // that the pass leaves to the two steps.
        const text::listing_conversion done = text::convert_listing(
            bytes, encoding, rules.what() == conversion::execute_and_convert, out.lines);
        if (done.kind == text::listing_conversion::refused) {
            out.refused_line = 1 + line_ends_in(bytes.substr(0, done.refused_offset));
            return;
        }
        if (done.kind == text::listing_conversion::converted) {
            out.result = out.lines.view();
            return;
        }
        out.lines.resize(0);
    }
    text::append_file_lines(bytes, rules.line_end(), out.lines);
    const std::string_view lines = out.lines.view();
    out.result = lines;
    // Where the text has no lines, the box stays empty.
    if (rules.what() == conversion::breaks_only || lines.empty()) return;
    // The lines end with a LF each where the file's lines end, and nowhere else.
    auto line_of = [&](std::size_t offset) {
        const std::string_view before = lines.substr(0, offset);
        return 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    };
    if (work == block_work::check) {
        const text::colour_check checked = text::check_colour_limit(lines, encoding);
        if (checked.refused_line != 0) out.refused_line = line_of(checked.refused_offset);
        out.result = {};
        return;
    }
    out.marks.reserve(out.lines.size() + out.lines.size() / 4 + 4096);
    const auto outcome = text::convert_marks_into(lines, out.marks, encoding);
    if (const auto* failed = std::get_if<text::too_many_colours>(&outcome)) {
        out.refused_line = line_of(failed->offset);
        out.result = {};
        return;
    }
    if (!std::get<text::marks_change>(outcome).changed) return;
    out.result = out.marks.view();
    // A last block without a line terminator took one for its conversion, as a text without any
    // does; but the text before it held them, and its last line is written back without one.
    if (!b.first && b.last && !holds_terminator(lines, encoding)) {
        out.result.remove_suffix(text::line_terminator.size());
    }
}

void trim(converted_block& c, std::size_t chunk_size) {
    const std::size_t keep = std::max<std::size_t>(chunk_size, 1) * 8;
    for (text::byte_buffer* buffer : {&c.lines, &c.marks}) {
        if (buffer->capacity() > keep) *buffer = text::byte_buffer(large_memory());
    }
}

void trim(block& b, std::size_t chunk_size) {
    if (b.room.capacity() > std::max<std::size_t>(chunk_size, 1) * 8) {
        b.room = text::byte_buffer(large_memory());
        b.window = {};
    }
}

}  // namespace bidloom::cli
