#include "cli/pipeline.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <variant>
#include <vector>

#include "cli/large_memory.hpp"
#include "cli/stand_ins.hpp"
#include "cli/unicode_input.hpp"
#include "cli/workers.hpp"
#include "platform/codepage.hpp"
#include "text/characters.hpp"
#include "text/listing_file.hpp"
#include "text/listing_lines.hpp"
#include "text/marks.hpp"
#include "text/tags.hpp"

namespace bidloom::cli {

namespace {

constexpr std::size_t none = std::string_view::npos;
constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";
constexpr std::string_view file_line_end = "\r\n";
constexpr std::string_view html_line_end = "<BR>";

enum class listing_encoding { cp932, utf8 };

// How the conversion of a listing, or of a piece of it, ended.
struct listing_outcome {
    enum kind_t { done, too_many_colours, ill_formed } kind = done;
    std::size_t line_number = 0;  // of the line that opens more than five coloured spans
    std::size_t offset = 0;       // of the first byte that is no well-formed UTF-8
};

// How a listing is read: its lines for the conversion, and the places where it may be cut into
// pieces. A piece is whole lines of the file that end where a line of the marks conversion ends
// too, so that each piece converts as it does within the whole text.
class listing_reader {
  public:
    listing_reader(listing_encoding encoding, conversion what, std::size_t piece_size)
        : encoding_(encoding), what_(what), piece_size_(std::max<std::size_t>(piece_size, 1)) {}

    listing_encoding encoding() const { return encoding_; }
    conversion what() const { return what_; }

    // Execute ends every line with "<BR>" CR LF; the HTML-mode box holds the file's lines as they
    // are, each followed by CR LF.
    std::string_view line_end() const {
        return what_ == conversion::marks_only ? file_line_end : text::line_terminator;
    }

    // The lines as file_lines reads them, each followed by line_end(): the bytes themselves in code
    // page 932, stand-ins for UTF-8. Returns npos, or the offset of the first byte that is no
    // UTF-8.
    std::size_t read_lines(std::string_view piece, text::byte_buffer& lines,
                           std::vector<plain_run>& runs) const {
        if (encoding_ == listing_encoding::utf8) {
            return append_stand_in_lines(piece, line_end(), lines, runs);
        }
        text::append_file_lines(piece, line_end(), lines);
        return none;
    }

    std::size_t piece_size() const { return piece_size_; }

    // The end of the piece that starts at `start`: the first place where a piece may end at least
    // `at_least` bytes on (a piece's size unless given), or the end of the text.
    std::size_t piece_end(std::string_view text, std::size_t start,
                          std::size_t at_least = 0) const {
        if (at_least == 0) at_least = piece_size_;
        if (text.size() - start <= at_least) return text.size();
        std::size_t at = start + at_least;
        while (at < text.size()) {
            const std::size_t hit = text::find_line_rule_byte(text, at);
            if (hit == text.size()) break;
            at = hit + 1;
            if (text[hit] == '\0') continue;
            std::size_t content_end = hit;
            if (text[hit] == '\r' && at < text.size() && text[at] == '\n') {
                ++at;
            } else if (text[hit] == '\n' && text[hit - 1] == '\r') {
                content_end = hit - 1;  // the LF of a CR LF that the search began within
            }
            if (ends_piece(text, start, content_end)) return at;
        }
        return text.size();
    }

    // The lines of the conversion before `end`, where a piece starts.
    std::size_t lines_before(std::string_view text, std::size_t end) const {
        text::byte_buffer lines;
        std::vector<plain_run> runs;
        read_lines(text.substr(0, end), lines, runs);
        std::size_t count = 0;
        for (std::size_t at = text::find_at_boundary(lines.view(), text::line_terminator);
             at != none; at = text::find_at_boundary(lines.view(), text::line_terminator,
                                                     at + text::line_terminator.size())) {
            ++count;
        }
        return count;
    }

  private:
    // Whether the file's line from `start` that ends at `content_end` (its CR or LF) may end a
    // piece: the line terminator that follows it must be one that the marks conversion finds.
    bool ends_piece(std::string_view text, std::size_t start, std::size_t content_end) const {
        std::size_t end = content_end;
        if (what_ == conversion::marks_only) {
            // The line ends with "<BR>", and file_lines puts CR LF behind it.
            if (end - start < html_line_end.size() ||
                text.substr(end - html_line_end.size(), html_line_end.size()) != html_line_end) {
                return false;
            }
            end -= html_line_end.size();
        }
        // Stand-ins are whole characters, and every "<" among them starts one.
        if (encoding_ == listing_encoding::utf8) return true;
        // In code page 932 the "<" starts a character where the lead bytes right before it pair up
        // (the byte after one that is no lead byte always starts a character). A NUL among them
        // would be dropped, joining them to the bytes before it: such a line ends no piece.
        std::size_t leads = 0;
        while (end > start) {
            const auto byte = static_cast<unsigned char>(text[end - 1]);
            if (byte == 0) return false;
            if (!text::is_lead_byte(byte)) break;
            ++leads;
            --end;
        }
        return leads % 2 == 0;
    }

    listing_encoding encoding_;
    conversion what_;
    std::size_t piece_size_;
};

// A part of the text that one worker converts, a piece after the other, into an output of its
// own; the parts are whole pieces.
struct span {
    std::size_t begin;
    std::size_t end;
    listing_outcome outcome;  // offsets in the text; a line number within `refused_piece`
    std::size_t refused_piece = 0;
    text::byte_buffer output;
};

// One worker: the piece's lines, ready for the conversion, and the conversion's result.
class span_converter {
  public:
    span_converter(const listing_reader& reader, std::string_view text)
        : reader_(reader), text_(text) {}

    // `earlier_fault` is the first span known to hold a byte that is no UTF-8; past it, no work
    // is needed.
    void convert(span& s, std::size_t index, const std::atomic<std::size_t>& earlier_fault) {
        // Room for the whole output at once; only the room that is written is ever taken.
        s.output.reserve((s.end - s.begin) * 2 + (std::size_t{64} << 10));
        const std::string_view up_to_end = text_.substr(0, s.end);
        bool refused = false;
        for (std::size_t start = s.begin; start < s.end;) {
            if (earlier_fault.load() < index) return;
            const std::size_t end = reader_.piece_end(up_to_end, start);
            const listing_outcome outcome = convert_piece(start, end, refused, s.output);
            if (outcome.kind == listing_outcome::ill_formed) {
                s.outcome = {listing_outcome::ill_formed, 0, start + outcome.offset};
                return;
            }
            if (outcome.kind == listing_outcome::too_many_colours) {
                s.outcome = outcome;
                s.refused_piece = start;
                refused = true;
                // The text after a refused line still counts where it is no UTF-8.
                if (reader_.encoding() == listing_encoding::cp932) return;
            }
            start = end;
        }
    }

  private:
    // Converts text[begin, end) and appends it to `out`; where `reading_only`, the lines are only
    // read.
    listing_outcome convert_piece(std::size_t begin, std::size_t end, bool reading_only,
                                  text::byte_buffer& out) {
        const std::string_view bytes = text_.substr(begin, end - begin);
        lines_.resize(0);
        runs_.clear();
        if (const std::size_t bad = reader_.read_lines(bytes, lines_, runs_); bad != none) {
            return {listing_outcome::ill_formed, 0, bad};
        }
        std::string_view result = lines_.view();
        if (reading_only) return {};
        // Where the text has no lines, the box stays empty.
        if (reader_.what() != conversion::breaks_only && !result.empty()) {
            const auto outcome = text::convert_marks_into(result, marks_);
            if (const auto* failed = std::get_if<text::too_many_colours>(&outcome)) {
                return {listing_outcome::too_many_colours, failed->line_number, 0};
            }
            if (std::get<text::marks_change>(outcome).changed) {
                result = marks_.view();
                // A last piece without a line terminator took one for its conversion, as a text
                // without any does; but the text before it held them, and the last line is written
                // back without one.
                if (begin > 0 && end == text_.size() &&
                    text::find_at_boundary(lines_.view(), text::line_terminator) == none) {
                    result.remove_suffix(text::line_terminator.size());
                }
            }
        }
        if (reader_.encoding() == listing_encoding::utf8) {
            append_utf8(result, bytes, runs_, out);
        } else {
            const std::size_t used = out.size();
            out.resize(used + result.size());
            if (!result.empty()) std::memcpy(out.data() + used, result.data(), result.size());
        }
        return {};
    }

    const listing_reader& reader_;
    std::string_view text_;
    text::byte_buffer lines_;
    text::byte_buffer marks_;
    std::vector<plain_run> runs_;
};

// Converts `text` into `out`, one buffer after the other.
listing_outcome convert_listing(const listing_reader& reader, std::string_view text,
                                std::size_t workers, std::vector<text::byte_buffer>& out) {
    out.clear();
    if (reader.encoding() == listing_encoding::cp932 && reader.what() == conversion::breaks_only) {
        out.emplace_back(large_memory());
        text::append_file_lines(text, reader.line_end(), out.back());
        return {};
    }
    // A part of about the same size for each worker, each of at least two pieces.
    const std::size_t parts = std::clamp<std::size_t>(text.size() / 2 / reader.piece_size(), 1,
                                                      std::max<std::size_t>(workers, 1));
    std::vector<span> spans;
    for (std::size_t start = 0, part = 1; start < text.size(); ++part) {
        const std::size_t target = text.size() / parts * part;
        const std::size_t end = part >= parts || target <= start
                                    ? text.size()
                                    : reader.piece_end(text, start, target - start);
        spans.push_back({start, end, {}, 0, text::byte_buffer(large_memory())});
        start = end;
    }
    std::vector<span_converter> converters;
    converters.reserve(spans.size());
    while (converters.size() < spans.size()) converters.emplace_back(reader, text);
    std::atomic<std::size_t> first_fault{spans.size()};
    share_out(spans.size(), spans.size(), [&](std::size_t worker, std::size_t item) {
        converters[worker].convert(spans[item], item, first_fault);
        if (spans[item].outcome.kind == listing_outcome::ill_formed) {
            std::size_t known = first_fault.load();
            while (item < known && !first_fault.compare_exchange_weak(known, item)) {
            }
        }
    });

    // The whole input is read before the conversion: a byte anywhere that is no UTF-8 is the
    // first fault; then the first line with too many colour marks.
    for (const span& s : spans) {
        if (s.outcome.kind == listing_outcome::ill_formed) return s.outcome;
    }
    for (const span& s : spans) {
        if (s.outcome.kind == listing_outcome::too_many_colours) {
            return {listing_outcome::too_many_colours,
                    reader.lines_before(text, s.refused_piece) + s.outcome.line_number, 0};
        }
    }
    for (span& s : spans) out.push_back(std::move(s.output));
    return {};
}

std::string place_text(text::text_place place) {
    return "line " + std::to_string(place.line) + ", column " + std::to_string(place.column);
}

converted failure(exit_status status, std::string message) {
    converted failed;
    failed.status = status;
    failed.message = "bidloom-convert: " + std::move(message) + "\n";
    return failed;
}

// The outcome as the converter reports it; `text` is the UTF-8 or code page 932 text converted.
converted reported(listing_outcome outcome, std::string_view text, converted& done) {
    switch (outcome.kind) {
        case listing_outcome::ill_formed:
            return failure(bad_input, "the input is not UTF-8 at " +
                                          place_text(place_of_utf8_byte(text, outcome.offset)));
        case listing_outcome::too_many_colours:
            return failure(too_many_colours,
                           "line " + std::to_string(outcome.line_number) + ": " +
                               platform::cp932_to_console(text::too_many_colours_message));
        case listing_outcome::done:
            break;
    }
    return std::move(done);
}

}  // namespace

std::string converted::output() const {
    std::string all;
    for (const text::byte_buffer& p : pieces) all += p.view();
    return all;
}

converted run_conversion(std::string_view input, const options& chosen,
                         const conversion_settings& settings) {
    converted done;
    auto convert = [&](listing_encoding encoding, std::string_view text) {
        const listing_reader reader(encoding, chosen.what, settings.piece_size);
        return convert_listing(reader, text, settings.workers, done.pieces);
    };
    std::string_view bytes = input;
    switch (chosen.encoding) {
        case input_encoding::cp932:
            return reported(convert(listing_encoding::cp932, bytes), bytes, done);
        case input_encoding::utf8:
            if (bytes.starts_with(utf8_mark)) bytes.remove_prefix(utf8_mark.size());
            return reported(convert(listing_encoding::utf8, bytes), bytes, done);
        case input_encoding::detected:
            break;
    }

    // The byte-order marks are read as the window reads them.
    const text::detected_encoding marked = text::detect_encoding(bytes.substr(0, 3));
    if (marked.mark_length == 0) {
        // Without one, the text is UTF-8 where it converts as UTF-8 to its end; the first byte that
        // is no UTF-8 makes it code page 932. (ASCII alone converts to the same bytes either way.)
        const listing_outcome as_utf8 = convert(listing_encoding::utf8, bytes);
        if (as_utf8.kind != listing_outcome::ill_formed) return reported(as_utf8, bytes, done);
        return reported(convert(listing_encoding::cp932, bytes), bytes, done);
    }
    bytes.remove_prefix(marked.mark_length);
    if (marked.encoding == text::file_encoding::utf8) {
        return reported(convert(listing_encoding::utf8, bytes), bytes, done);
    }
    const bool little_endian = marked.encoding == text::file_encoding::utf16le;
    text::byte_buffer utf8(large_memory());
    if (const std::size_t bad = append_utf16_as_utf8(bytes, little_endian, utf8); bad != none) {
        return failure(bad_input, "the input is not UTF-16 at " +
                                      place_text(place_of_utf16_unit(bytes, little_endian, bad)));
    }
    if (settings.input_read) settings.input_read();
    return reported(convert(listing_encoding::utf8, utf8.view()), utf8.view(), done);
}

}  // namespace bidloom::cli
