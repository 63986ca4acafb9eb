#include "cli/pipeline.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cli/large_memory.hpp"
#include "cli/stand_ins.hpp"
#include "cli/unicode_input.hpp"
#include "platform/codepage/codepage.hpp"
#include "text/characters.hpp"
#include "text/listing_file.hpp"
#include "text/listing_lines.hpp"
#include "text/marks.hpp"
#include "text/tags.hpp"
#include "text/utf8.hpp"

namespace bidloom::cli {

namespace {

constexpr std::size_t none = std::string_view::npos;
constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";
constexpr std::string_view file_line_end = "\r\n";
constexpr std::string_view html_line_end = "<BR>";
constexpr char cr = '\r';
constexpr char lf = '\n';

enum class listing_encoding { cp932, utf8 };

// How a listing is read: its lines for the conversion, and the places where it may be cut into
// blocks. A block is whole lines of the file that end where a line of the marks conversion ends
// too, so that each block converts as it does within the whole text.
class listing_reader {
  public:
    listing_reader(listing_encoding encoding, conversion what) : encoding_(encoding), what_(what) {}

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
    std::size_t read_lines(std::string_view bytes, text::byte_buffer& lines,
                           std::vector<plain_run>& runs) const {
        if (encoding_ == listing_encoding::utf8) {
            return append_stand_in_lines(bytes, line_end(), lines, runs);
        }
        text::append_file_lines(bytes, line_end(), lines);
        return none;
    }

    // The first place in [from, to) of `window` where a block may start: just after the end of a
    // line of the file whose line terminator the conversion finds. The window need not start at a
    // character start: a place that the bytes of the window do not settle is passed by, so that any
    // window that starts at the same byte finds the same place. The window must hold the byte
    // after `to` unless it ends the input. npos where there is none.
    std::size_t first_cut(std::string_view window, std::size_t from, std::size_t to) const {
        from = std::max<std::size_t>(from, 2);  // the byte before a LF may be its CR
        to = std::min(to, window.size() + 1);
        for (std::size_t at = from - 1; at + 1 < to;) {
            const std::size_t hit = find_line_end(window, at);
            if (hit + 1 >= to) break;
            const std::size_t cut = hit + 1;
            at = cut;
            std::size_t content_end = hit;
            if (window[hit] == cr) {
                if (cut < window.size() && window[cut] == lf) continue;  // the LF ends the line
            } else if (window[hit - 1] == cr) {
                content_end = hit - 1;
            }
            if (ends_block(window, content_end, false)) return cut;
        }
        return none;
    }

    // Whether no line of the conversion in `bytes`, which start a block, can open more than five
    // coloured spans: each stretch of the file's lines between places where the conversion surely
    // ends a line holds at most five byte sequences of "［" (wherever they stand: a mark is one at
    // a character start). A NUL, which the reading drops and which may join bytes into one, asks
    // for a closer look.
    bool surely_within_colour_limit(std::string_view bytes) const {
        const std::string_view mark = encoding_ == listing_encoding::utf8
                                          ? std::string_view("\xEF\xBC\xBB")
                                          : text::colour_mark;
        const char* in = bytes.data();
        const std::size_t size = bytes.size();
        std::size_t marks = 0;
        // The line end at `at`, CR or LF: where the conversion surely ends a line there, the
        // count starts again.
        auto line_end = [&](std::size_t at) {
            if (in[at] == cr && at + 1 < size && in[at + 1] == lf) return;  // the LF ends it
            const std::size_t content_end =
                in[at] == lf && at > 0 && in[at - 1] == cr ? at - 1 : at;
            if (ends_block(bytes, content_end)) marks = 0;
        };
        auto starts_mark = [&](std::size_t at) {
            return size - at >= mark.size() && std::memcmp(in + at, mark.data(), mark.size()) == 0;
        };
        std::size_t at = 0;
#if defined(__SSE2__)
        // Sixteen places at a time; most hold no mark, and their line ends matter only after one.
        const __m128i first = _mm_set1_epi8(mark[0]);
        const __m128i second = _mm_set1_epi8(mark[1]);
        const __m128i third = _mm_set1_epi8(mark.back());
        const __m128i crs = _mm_set1_epi8(cr);
        const __m128i lfs = _mm_set1_epi8(lf);
        const __m128i nuls = _mm_setzero_si128();
        for (; at + 16 + 2 <= size; at += 16) {
            auto load = [&](std::size_t from) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + from));
            };
            const __m128i here = load(at);
            __m128i starts =
                _mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(load(at + 1), second));
            if (mark.size() == 3) {
                starts = _mm_and_si128(starts, _mm_cmpeq_epi8(load(at + 2), third));
            }
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(here, nuls)) != 0) return false;
            auto found = static_cast<unsigned>(_mm_movemask_epi8(starts));
            if (marks == 0 && found == 0) continue;
            const auto ends = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(here, crs), _mm_cmpeq_epi8(here, lfs))));
            for (unsigned events = found | ends; events != 0; events &= events - 1) {
                const auto bit = static_cast<unsigned>(__builtin_ctz(events));
                if ((found >> bit & 1) != 0) {
                    if (++marks > 5) return false;
                } else {
                    line_end(at + bit);
                }
            }
        }
#endif
        for (; at < size; ++at) {
            if (in[at] == '\0') return false;
            if (in[at] == cr || in[at] == lf) {
                line_end(at);
            } else if (starts_mark(at) && ++marks > 5) {
                return false;
            }
        }
        return true;
    }

    // The first CR or LF at or after `from`; window.size() when there is none.
    static std::size_t find_line_end(std::string_view window, std::size_t from) {
        const char* in = window.data();
        const std::size_t size = window.size();
#if defined(__SSE2__)
        for (; from + 16 <= size; from += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + from));
            const auto ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
                _mm_cmpeq_epi8(v, _mm_set1_epi8(cr)), _mm_cmpeq_epi8(v, _mm_set1_epi8(lf)))));
            if (ends != 0) return from + static_cast<std::size_t>(__builtin_ctz(ends));
        }
#endif
        while (from < size && in[from] != cr && in[from] != lf) ++from;
        return from;
    }

    // Whether the file's line that ends at `content_end` (its CR or LF) may end a block: the line
    // terminator that follows it must be one that the marks conversion finds. Where
    // `starts_character`, the text starts a character (a block does); otherwise a place whose
    // character start the text does not settle is none.
    bool ends_block(std::string_view text, std::size_t content_end,
                    bool starts_character = true) const {
        std::size_t end = content_end;
        if (what_ == conversion::marks_only) {
            // The line ends with "<BR>", and file_lines puts CR LF behind it.
            if (end < html_line_end.size() ||
                text.substr(end - html_line_end.size(), html_line_end.size()) != html_line_end) {
                return false;
            }
            end -= html_line_end.size();
        }
        // Stand-ins are whole characters, and every "<" among them starts one.
        if (encoding_ == listing_encoding::utf8) return true;
        // In code page 932 the "<" starts a character where the lead bytes right before it pair up
        // (the byte after one that is no lead byte always starts a character). A NUL among them
        // would be dropped, joining them to the bytes before it: such a line ends no block.
        std::size_t leads = 0;
        while (true) {
            if (end == 0) {
                if (!starts_character) return false;
                break;
            }
            const auto byte = static_cast<unsigned char>(text[end - 1]);
            if (byte == 0) return false;
            if (!text::is_lead_byte(byte)) break;
            ++leads;
            --end;
        }
        return leads % 2 == 0;
    }

  private:
    listing_encoding encoding_;
    conversion what_;
};

// The source without its first `skip` bytes (a byte-order mark).
class skipping_source final : public byte_source {
  public:
    skipping_source(byte_source& source, std::size_t skip) : source_(source), skip_(skip) {}
    std::size_t size() const override {
        return source_.size() > skip_ ? source_.size() - skip_ : 0;
    }
    std::size_t read_at(std::size_t offset, char* into, std::size_t room) override {
        return source_.read_at(offset + skip_, into, room);
    }
    bool unchanged() const override { return source_.unchanged(); }

  private:
    byte_source& source_;
    std::size_t skip_;
};

// A block of whole lines, what was found in it and what it converts to.
struct block {
    text::byte_buffer window{large_memory()};  // the bytes read, from the chunk's start
    std::size_t start = 0;                     // offset of the block in the input
    std::size_t begin = 0;                     // and in the window
    std::size_t end = 0;                       // in the window
    bool first = false;
    bool last = false;

    std::size_t ill_formed = none;  // offset within the block of a byte that is no UTF-8
    text::colour_check colours;     // lines within the block

    text::byte_buffer lines{large_memory()};
    text::byte_buffer marks{large_memory()};
    text::byte_buffer output{large_memory()};
    std::vector<plain_run> runs;
    std::string_view result;

    std::string_view bytes() const {
        return end == begin ? std::string_view{} : window.view().substr(begin, end - begin);
    }
};

// A block that grew for a long line gives back its room once it is done.
void trim(block& b, std::size_t block_size) {
    const std::size_t keep = std::max<std::size_t>(block_size, 1) * 8;
    for (text::byte_buffer* buffer : {&b.window, &b.lines, &b.marks, &b.output}) {
        if (buffer->capacity() > keep) *buffer = text::byte_buffer(large_memory());
    }
}

std::string mebibytes(std::size_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

// The input in chunks of `chunk_size` bytes, each read on its own. The block of chunk k starts at
// the first place in it where a block may start, as the bytes from the chunk's start settle it,
// and ends where the block of the next chunk that holds such a place starts: so the blocks are
// found the same, whichever thread reads which chunk. The first block starts at 0; a chunk
// without such a place (within a long line) has an empty block.
class chunked_input {
  public:
    chunked_input(byte_source& source, const listing_reader& reader, std::size_t chunk_size,
                  std::size_t line_limit = cli::line_limit)
        : source_(source),
          reader_(reader),
          size_(source.size()),
          chunk_(std::max<std::size_t>(std::min(chunk_size, line_limit), 1)),
          line_limit_(line_limit) {}

    std::size_t chunks() const { return size_ == 0 ? 0 : (size_ - 1) / chunk_ + 1; }
    std::size_t chunk_size() const { return chunk_; }

    // The block of chunk `index` into `b`.
    void read(std::size_t index, block& b) {
        read_block(index, b);
        // Only a block longer than the limit can hold a line longer than it.
        if (b.end - b.begin > line_limit_) check_lines(b, b.begin, b.end);
    }

  private:
    void read_block(std::size_t index, block& b) {
        const std::size_t from = index * chunk_;
        // Room once for a usual block: fresh room costs a page fault for every page.
        b.window.reserve(chunk_ + 4096 + 64);
        b.window.resize(0);
        b.begin = b.end = 0;
        b.start = from;
        b.first = index == 0;
        b.last = false;
        // The chunk, and the bytes that settle the places near its end.
        const bool reaches_end = extend(b, from, std::min(size_ - from, chunk_ + 3));
        // The last chunk; before it, a block ends where the next one starts.
        const bool whole = reaches_end && (from + chunk_ >= size_ || b.window.size() < chunk_);
        if (!b.first) {
            b.begin = reader_.first_cut(b.window.view(), 0, chunk_ + 2);
            if (b.begin == none) {
                b.begin = b.end = 0;
                return;
            }
            b.start = from + b.begin;
        }
        if (whole) {
            b.end = b.window.size();
            b.last = true;
            return;
        }
        // The end: the start of the next chunk's block, however far a long line takes it. Most
        // lines end within a few bytes of the chunk's end.
        // The start of the last line read so far, found from the block's start, where every
        // place is settled: refused as soon as it is longer than the limit, before more of it is
        // read.
        std::size_t line_start = b.begin;
        std::size_t scanned = b.begin;
        for (std::size_t next = chunk_;; next += chunk_) {
            for (const std::size_t reach : {std::min<std::size_t>(4096, chunk_), chunk_}) {
                const bool at_end = extend(b, from, next + reach + 3);
                const std::string_view rest = b.window.view().substr(next);
                // Without the byte after it, a last CR may be the first half of a CR LF.
                const std::size_t to = std::min(reach + 2, at_end ? rest.size() + 1 : rest.size());
                const std::size_t cut = reader_.first_cut(rest, 0, to);
                if (cut != none) {
                    b.end = next + cut;
                    return;
                }
                if (at_end && rest.size() <= reach + 2) {
                    b.end = b.window.size();
                    b.last = true;
                    return;
                }
            }
            const std::string_view window = b.window.view();
            for (std::size_t cut = reader_.first_cut(window, scanned + 1, window.size());
                 cut != none; cut = reader_.first_cut(window, cut + 1, window.size())) {
                line_start = cut;
            }
            scanned = std::max(line_start, window.size() - std::min<std::size_t>(window.size(), 2));
            // Its terminator may lie among the last bytes read.
            if (window.size() - line_start > line_limit_ + terminator_reach) throw too_long();
        }
    }

    // The most bytes of a line's terminator in the file: "<BR>" and CR LF.
    static constexpr std::size_t terminator_reach = 6;

    input_failure too_long() const {
        const std::string limit = line_limit_ % (std::size_t{1} << 20) == 0
                                      ? std::to_string(line_limit_ >> 20) + " MiB"
                                      : std::to_string(line_limit_) + " bytes";
        return input_failure{"it holds a line of more than " + limit +
                             ", more than the converter holds"};
    }

    // Refuses a line of the conversion in window[begin, end) whose bytes before its terminator
    // are more than the limit.
    void check_lines(const block& b, std::size_t begin, std::size_t end) const {
        const std::string_view window = b.window.view().substr(0, end);
        std::size_t start = begin;
        while (start < end) {
            const std::size_t cut = reader_.first_cut(window, start + 1, end + 1);
            const std::size_t line_end = cut == none ? end : cut;
            std::size_t content_end = line_end;
            // The line's terminator as the file holds it, where it has one.
            if (content_end > start && window[content_end - 1] == '\n') --content_end;
            if (content_end > start && window[content_end - 1] == '\r') --content_end;
            if (reader_.what() == conversion::marks_only &&
                window.substr(start, content_end - start).ends_with(html_line_end)) {
                content_end -= html_line_end.size();
            }
            if (content_end - start > line_limit_) throw too_long();
            start = line_end;
        }
    }

    // Makes the window hold `length` bytes from `from`, or up to the end; true where it reaches
    // the end.
    bool extend(block& b, std::size_t from, std::size_t length) {
        const std::size_t used = b.window.size();
        if (length <= used) return from + used >= size_;
        b.window.resize(length);
        const std::size_t got = source_.read_at(from + used, b.window.data() + used, length - used);
        b.window.resize(used + got);
        return got < length - used || from + b.window.size() >= size_;
    }

    byte_source& source_;
    const listing_reader& reader_;
    std::size_t size_;
    std::size_t chunk_;
    std::size_t line_limit_;
};

enum class pass { check, convert };

// The first byte of a mark ("［", "］", "＃", "＋") in UTF-8 at or after `from`; npos where there
// is none.
std::size_t find_utf8_mark(std::string_view text, std::size_t from) {
    const auto is_mark_at = [&](std::size_t at) {
        if (text.size() - at < 3 || text[at] != '\xEF' || text[at + 1] != '\xBC') return false;
        const char third = text[at + 2];
        return third == '\xBB' || third == '\xBD' || third == '\x83' || third == '\x8B';
    };
#if defined(__SSE2__)
    // EF and BC are common in Japanese text (full-width forms): all three bytes at once.
    const char* in = text.data();
    auto load = [&](std::size_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
    };
    auto equal = [](__m128i v, char byte) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(byte)); };
    for (; from + 16 + 2 <= text.size(); from += 16) {
        const __m128i third = load(from + 2);
        const __m128i hits =
            _mm_and_si128(_mm_and_si128(equal(load(from), '\xEF'), equal(load(from + 1), '\xBC')),
                          _mm_or_si128(_mm_or_si128(equal(third, '\xBB'), equal(third, '\xBD')),
                                       _mm_or_si128(equal(third, '\x83'), equal(third, '\x8B'))));
        const auto found = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (found != 0) return from + static_cast<std::size_t>(__builtin_ctz(found));
    }
#endif
    for (; from < text.size(); ++from) {
        if (is_mark_at(from)) return from;
    }
    return none;
}

// The start of the line of `at`, not before `from`.
std::size_t line_start_before(std::string_view text, std::size_t from, std::size_t at) {
    const char* in = text.data();
    std::size_t end = at;
#if defined(__SSE2__)
    for (; end >= from + 16; end -= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + end - 16));
        const auto ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
            _mm_cmpeq_epi8(v, _mm_set1_epi8(cr)), _mm_cmpeq_epi8(v, _mm_set1_epi8(lf)))));
        if (ends != 0) return end - 16 + static_cast<std::size_t>(32 - __builtin_clz(ends));
    }
#endif
    while (end > from && in[end - 1] != cr && in[end - 1] != lf) --end;
    return end;
}

// The output of a UTF-8 block after Execute and 変換, whose lines are lines of the conversion each:
// a line without a mark is its own Execute result, and only the lines with marks go through
// stand-ins and the conversion, in runs of such lines side by side.
void convert_utf8_lines(const listing_reader& reader, block& b) {
    const std::string_view bytes = b.bytes();
    const auto is_line_end = [](char c) { return c == cr || c == lf; };
    b.output.resize(0);
    b.output.reserve(bytes.size() + bytes.size() / 4 + 4096);
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t mark = find_utf8_mark(bytes, at);
        if (mark == none) {
            text::append_file_lines(bytes.substr(at), reader.line_end(), b.output);
            return;
        }
        const std::size_t line_start = line_start_before(bytes, at, mark);
        if (line_start > at) {
            text::append_file_lines(bytes.substr(at, line_start - at), reader.line_end(), b.output);
        }
        // The run of lines with marks: up to the end of the line of each mark, as long as the
        // next mark is on the line after.
        std::size_t run_end = mark;
        while (true) {
            run_end = text::find_line_rule_byte(bytes, run_end);
            while (run_end < bytes.size() && !is_line_end(bytes[run_end])) {
                run_end = text::find_line_rule_byte(bytes, run_end + 1);
            }
            if (run_end < bytes.size()) {
                const bool pair =
                    bytes[run_end] == cr && run_end + 1 < bytes.size() && bytes[run_end + 1] == lf;
                run_end += pair ? 2 : 1;
            }
            mark = find_utf8_mark(bytes, run_end);
            if (mark == none) break;
            if (line_start_before(bytes, run_end, mark) != run_end) break;
            run_end = mark;
        }
        const std::string_view run = bytes.substr(line_start, run_end - line_start);
        b.lines.resize(0);
        b.runs.clear();
        reader.read_lines(run, b.lines, b.runs);
        std::string_view result = b.lines.view();
        const auto outcome = text::convert_marks_into(result, b.marks);
        if (const auto* failed = std::get_if<text::too_many_colours>(&outcome)) {
            b.colours.refused_line = failed->line_number;
            return;
        }
        if (std::get<text::marks_change>(outcome).changed) result = b.marks.view();
        append_utf8(result, run, b.runs, b.output);
        at = run_end;
    }
}

// What one block is: its faults (check), or its output (convert).
void process(const listing_reader& reader, pass what, block& b) {
    b.ill_formed = none;
    b.colours = {};
    b.result = {};
    b.lines.resize(0);
    b.runs.clear();
    const std::string_view bytes = b.bytes();
    if (bytes.empty()) return;
    if (what == pass::check) {
        // Most blocks are seen to be well within the rules without reading their lines.
        const bool well_formed =
            reader.encoding() == listing_encoding::cp932 || is_well_formed_utf8(bytes);
        if (well_formed && (reader.what() == conversion::breaks_only ||
                            reader.surely_within_colour_limit(bytes))) {
            return;
        }
    }
    // Room for the usual growth of the lines, once.
    const std::size_t usual = bytes.size() + bytes.size() / 4 + 4096;
    b.lines.reserve(usual);
    if (what == pass::convert && reader.encoding() == listing_encoding::utf8 &&
        reader.what() != conversion::marks_only) {
        // Each line of the file is a line of the conversion; the check has read the bytes.
        if (reader.what() == conversion::breaks_only) {
            b.output.resize(0);
            b.output.reserve(bytes.size() + bytes.size() / 4 + 4096);
            text::append_file_lines(bytes, reader.line_end(), b.output);
        } else {
            convert_utf8_lines(reader, b);
        }
        b.result = b.output.view();
        return;
    }
    b.ill_formed = reader.read_lines(bytes, b.lines, b.runs);
    if (b.ill_formed != none) return;
    std::string_view result = b.lines.view();
    // Where the text has no lines, the box stays empty.
    if (reader.what() == conversion::breaks_only || result.empty()) {
        // nothing to convert
    } else if (what == pass::check) {
        b.colours = text::check_colour_limit(result);
        return;
    } else {
        b.marks.reserve(usual + usual / 4);
        const auto outcome = text::convert_marks_into(result, b.marks);
        if (const auto* failed = std::get_if<text::too_many_colours>(&outcome)) {
            b.colours.refused_line = failed->line_number;
            return;
        }
        if (std::get<text::marks_change>(outcome).changed) {
            result = b.marks.view();
            // A last block without a line terminator took one for its conversion, as a text
            // without any does; but the text before it held them, and the last line is written
            // back without one.
            if (!b.first && b.last &&
                text::find_at_boundary(b.lines.view(), text::line_terminator) == none) {
                result.remove_suffix(text::line_terminator.size());
            }
        }
    }
    if (what == pass::check) return;
    if (reader.encoding() == listing_encoding::utf8) {
        b.output.resize(0);
        b.output.reserve(result.size() + result.size() / 2 + bytes.size() + 4096);
        append_utf8(result, bytes, b.runs, b.output);
        result = b.output.view();
    }
    b.result = result;
}

// Reads and processes every chunk of `input` on `workers` threads and hands the blocks to `done`
// in their order; `done` returns false to stop. A fault of a thread is thrown again here.
template <class Process, class Done>
void run_blocks(chunked_input& input, std::vector<block>& ring, const Process& work,
                const Done& done) {
    const std::size_t chunks = input.chunks();
    const std::size_t workers = ring.size() <= 2 ? 1 : ring.size() - 2;
    if (workers <= 1 || chunks <= 1) {
        block& b = ring.front();
        for (std::size_t index = 0; index < chunks; ++index) {
            input.read(index, b);
            work(b);
            if (!done(b)) return;
            trim(b, input.chunk_size());
        }
        return;
    }
    // Each thread reads and processes a chunk of its own; a few more slots than threads keep them
    // busy while the blocks before are handed on.
    const std::size_t slots = ring.size();
    std::vector<char> processed(slots, 0);
    std::mutex lock;
    std::condition_variable slot_free;   // for the threads
    std::condition_variable block_done;  // for the one that hands the blocks on
    std::size_t next = 0;                // the next chunk that a thread takes
    std::size_t handed = 0;              // the blocks handed on
    bool stop = false;
    std::exception_ptr fault;

    auto worker = [&] {
        std::unique_lock<std::mutex> held(lock);
        while (true) {
            slot_free.wait(held, [&] { return stop || next >= chunks || next < handed + slots; });
            if (stop || next >= chunks) return;
            const std::size_t index = next++;
            block& b = ring[index % slots];
            held.unlock();
            try {
                input.read(index, b);
                work(b);
            } catch (...) {
                held.lock();
                if (!fault) fault = std::current_exception();
                stop = true;
                block_done.notify_one();
                return;
            }
            held.lock();
            processed[index % slots] = 1;
            block_done.notify_one();
        }
    };
    std::vector<std::thread> threads;
    struct joiner {
        std::vector<std::thread>& threads;
        std::mutex& lock;
        std::condition_variable& slot_free;
        bool& stop;
        ~joiner() {
            {
                const std::lock_guard<std::mutex> held(lock);
                stop = true;
            }
            slot_free.notify_all();
            for (std::thread& t : threads) t.join();
        }
    } join_all{threads, lock, slot_free, stop};
    try {
        for (std::size_t n = 0; n < workers; ++n) threads.emplace_back(worker);
    } catch (const std::system_error&) {
        // Fewer threads where the system gives no more; without any, the work is done here.
        if (threads.empty()) {
            std::vector<block> one(1);
            run_blocks(input, one, work, done);
            return;
        }
    }

    std::unique_lock<std::mutex> held(lock);
    while (handed < chunks) {
        const std::size_t oldest = handed % slots;
        block_done.wait(held, [&] { return fault || processed[oldest] != 0; });
        if (fault) std::rethrow_exception(fault);
        held.unlock();
        const bool go_on = done(ring[oldest]);
        trim(ring[oldest], input.chunk_size());
        held.lock();
        processed[oldest] = 0;
        ++handed;
        slot_free.notify_all();
        if (!go_on) return;
    }
}

std::string place_text(text::text_place place) {
    return "line " + std::to_string(place.line) + ", column " + std::to_string(place.column);
}

stream_outcome failure(exit_status status, const std::string& message) {
    return {status, "bidloom-convert: " + message + "\n", {}};
}

// The line ends among the first `count` bytes of the source.
std::size_t line_ends_before(byte_source& source, std::size_t count) {
    text::byte_buffer buffer(large_memory());
    buffer.resize(std::size_t{1} << 20);
    std::size_t ends = 0;
    bool after_cr = false;
    for (std::size_t at = 0; at < count;) {
        const std::size_t got =
            source.read_at(at, buffer.data(), std::min(count - at, buffer.size()));
        if (got == 0) break;
        at += got;
        const std::string_view bytes(buffer.data(), got);
        for (std::size_t i = text::find_line_rule_byte(bytes, 0); i < got;
             i = text::find_line_rule_byte(bytes, i + 1)) {
            const char byte = bytes[i];
            if (byte == cr || (byte == lf && !(i > 0 ? bytes[i - 1] == cr : after_cr))) ++ends;
        }
        after_cr = bytes.back() == cr;
    }
    return ends;
}

// The first fault of the listing, found in one reading: a byte that is no UTF-8, else the first
// refused line.
struct findings {
    bool ill_formed = false;
    text::text_place place{};  // of the byte that is no UTF-8
    std::size_t refused_line = 0;
};

findings check(byte_source& source, const listing_reader& reader,
               const conversion_settings& settings, std::vector<block>& ring) {
    findings found;
    chunked_input input(source, reader, settings.piece_size, settings.line_limit);
    std::size_t ill_formed_block = 0;
    std::size_t refused_block = none;
    run_blocks(
        input, ring, [&](block& b) { process(reader, pass::check, b); },
        [&](block& b) {
            if (b.ill_formed != none) {
                found.ill_formed = true;
                found.place = place_of_utf8_byte(b.bytes(), b.ill_formed);
                ill_formed_block = b.start;
                return false;
            }
            if (refused_block == none && b.colours.refused_line != 0) {
                // The file's line of the sixth colour mark: the lines read end with a LF each
                // where the file's lines end, and nowhere else.
                const std::string_view before = b.lines.view().substr(0, b.colours.refused_offset);
                found.refused_line =
                    1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), lf));
                refused_block = b.start;
                // Past a refused line, only a byte that is no UTF-8 still counts.
                return reader.encoding() == listing_encoding::utf8;
            }
            return true;
        });
    // The place and the line count the lines before their block too.
    if (found.ill_formed) {
        found.place.line += line_ends_before(source, ill_formed_block);
        found.refused_line = 0;
    } else if (refused_block != none) {
        found.refused_line += line_ends_before(source, refused_block);
    }
    return found;
}

// Whether most of the bytes of 0x80 and above form UTF-8 sequences, over the whole input; each
// block ends with a line end, which no sequence holds.
bool mostly_utf8(byte_source& source, const options& chosen, const conversion_settings& settings) {
    const listing_reader reader(listing_encoding::utf8, chosen.what);
    chunked_input input(source, reader, settings.piece_size, settings.line_limit);
    text::utf8_share share;
    block b;
    for (std::size_t index = 0; index < input.chunks(); ++index) {
        input.read(index, b);
        share += text::measure_utf8(b.bytes());
        trim(b, input.chunk_size());
    }
    return share.mostly_utf8();
}

stream_outcome refused(std::size_t line_number) {
    return failure(too_many_colours,
                   "line " + std::to_string(line_number) + ": " +
                       platform::cp932_to_console(text::too_many_colours_message));
}

// The conversion of a source whose encoding is known.
stream_outcome convert_source(byte_source& source, listing_encoding encoding, const options& chosen,
                              const conversion_settings& settings, const byte_sink& sink,
                              const std::string& sink_failure, bool fall_back_to_cp932) {
    // The blocks in work at once, kept from one reading to the next.
    std::vector<block> ring(settings.workers <= 1 ? 1 : settings.workers + 2);
    listing_reader reader(encoding, chosen.what);
    // Execute alone refuses nothing in code page 932: no reading before the conversion.
    if (encoding == listing_encoding::utf8 || chosen.what != conversion::breaks_only) {
        const findings found = check(source, reader, settings, ring);
        if (!source.unchanged()) throw input_changed{};
        if (found.ill_formed) {
            if (fall_back_to_cp932) {
                ring = std::vector<block>();  // the reading in code page 932 has blocks of its own
                const bool nearly = mostly_utf8(source, chosen, settings);
                stream_outcome outcome = convert_source(source, listing_encoding::cp932, chosen,
                                                        settings, sink, sink_failure, false);
                // UTF-8 with a stray byte reads as code page 932, where no mark converts: the
                // seller is told where the stray byte is.
                if (nearly) {
                    outcome.warning = "bidloom-convert: warning: the input is not UTF-8 at " +
                                      place_text(found.place) +
                                      ", though most of it is; it is read as code page 932\n";
                }
                return outcome;
            }
            return failure(bad_input, "the input is not UTF-8 at " + place_text(found.place));
        }
        if (found.refused_line != 0) return refused(found.refused_line);
    }
    chunked_input input(source, reader, settings.piece_size, settings.line_limit);
    stream_outcome outcome;
    run_blocks(
        input, ring, [&](block& b) { process(reader, pass::convert, b); },
        [&](block& b) {
            if (b.ill_formed != none || b.colours.refused_line != 0) throw input_changed{};
            if (!b.result.empty() && !sink(b.result)) {
                outcome = failure(bad_input, sink_failure);
                return false;
            }
            return true;
        });
    if (outcome.status == success && !source.unchanged()) throw input_changed{};
    return outcome;
}

stream_outcome convert_any(byte_source& source, const options& chosen,
                           const conversion_settings& settings, const byte_sink& sink,
                           const std::string& sink_failure) {
    // The first bytes tell of a byte-order mark.
    char first[3] = {};
    const std::string_view start(first, source.read_at(0, first, sizeof first));
    auto convert = [&](std::size_t skip, listing_encoding encoding, bool fall_back) {
        skipping_source rest(source, skip);
        return convert_source(rest, encoding, chosen, settings, sink, sink_failure, fall_back);
    };
    switch (chosen.encoding) {
        case input_encoding::cp932:
            return convert(0, listing_encoding::cp932, false);
        case input_encoding::utf8:
            return convert(start.starts_with(utf8_mark) ? utf8_mark.size() : 0,
                           listing_encoding::utf8, false);
        case input_encoding::detected:
            break;
    }
    // The byte-order marks are read as the window reads them.
    const text::detected_encoding marked = text::detect_encoding(start);
    if (marked.mark_length == 0) {
        // Without one, the text is UTF-8 where it converts as UTF-8 to its end; the first byte that
        // is no UTF-8 makes it code page 932. (ASCII alone converts to the same bytes either way.)
        return convert(0, listing_encoding::utf8, true);
    }
    if (marked.encoding == text::file_encoding::utf8) {
        return convert(marked.mark_length, listing_encoding::utf8, false);
    }
    // UTF-16 is held whole and converted to UTF-8, which takes its place.
    const std::size_t size = source.size() - marked.mark_length;
    if (size > held_input_limit) {
        throw input_failure{"it holds more than " + mebibytes(held_input_limit) +
                            " of UTF-16, more than the converter holds"};
    }
    const bool little_endian = marked.encoding == text::file_encoding::utf16le;
    text::byte_buffer utf8(large_memory());
    {
        text::byte_buffer units(large_memory());
        units.resize(size);
        units.resize(source.read_at(marked.mark_length, units.data(), size));
        const std::string_view bytes = units.view();
        if (const std::size_t bad = append_utf16_as_utf8(bytes, little_endian, utf8); bad != none) {
            return failure(bad_input,
                           "the input is not UTF-16 at " +
                               place_text(place_of_utf16_unit(bytes, little_endian, bad)));
        }
    }
    held_source held(utf8.view());
    return convert_source(held, listing_encoding::utf8, chosen, settings, sink, sink_failure,
                          false);
}

}  // namespace

std::size_t held_source::read_at(std::size_t offset, char* into, std::size_t room) {
    if (offset >= bytes_.size()) return 0;
    const std::size_t got = std::min(room, bytes_.size() - offset);
    if (got > 0) std::memcpy(into, bytes_.data() + offset, got);
    return got;
}

stream_outcome stream_conversion(byte_source& source, const options& chosen,
                                 const conversion_settings& settings, const byte_sink& sink,
                                 const std::string& sink_failure) {
    try {
        return convert_any(source, chosen, settings, sink, sink_failure);
    } catch (const input_failure& failed) {
        return failure(bad_input, "cannot read " + settings.input_name + ": " + failed.reason);
    } catch (const input_changed&) {
        return failure(bad_input, settings.input_name + " changed while it was read");
    }
}

std::string converted::output() const {
    std::string all;
    for (const text::byte_buffer& p : pieces) all += p.view();
    return all;
}

converted run_conversion(std::string_view input, const options& chosen,
                         const conversion_settings& settings) {
    held_source source(input);
    converted done;
    const stream_outcome outcome =
        stream_conversion(source, chosen, settings, [&](std::string_view bytes) {
            text::byte_buffer piece;
            piece.resize(bytes.size());
            std::memcpy(piece.data(), bytes.data(), bytes.size());
            done.pieces.push_back(std::move(piece));
            return true;
        });
    done.status = outcome.status;
    done.message = outcome.message;
    done.warning = outcome.warning;
    if (done.status != success) done.pieces.clear();
    return done;
}

}  // namespace bidloom::cli
