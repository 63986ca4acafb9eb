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

#include "cli/large_memory.hpp"
#include "cli/stand_ins.hpp"
#include "cli/unicode_input.hpp"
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

    // The end of the last block that `window` holds whole, where `window` starts a block and more
    // bytes follow it; 0 where it holds none. A CR in the last place may be the first half of a
    // CR LF, and ends no block yet.
    std::size_t last_cut(std::string_view window) const {
        for (std::size_t cut = window.size(); cut > 0; --cut) {
            const char before = window[cut - 1];
            std::size_t content_end = cut - 1;
            if (before == cr) {
                if (cut == window.size() || window[cut] == lf) continue;
            } else if (before == lf) {
                if (cut >= 2 && window[cut - 2] == cr) content_end = cut - 2;
            } else {
                continue;
            }
            if (ends_block(window, content_end)) return cut;
        }
        return 0;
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
        std::size_t at = 0;
        while (at < size) {
            std::size_t hit = text::find_line_rule_byte(bytes, at);
            // The last byte of the mark is the rarer one in Japanese text.
            const char last = mark.back();
            const std::size_t before = mark.size() - 1;
            for (std::size_t from = at; from < hit;) {
                const void* found = std::memchr(in + from, last, hit - from);
                if (found == nullptr) break;
                const auto offset = static_cast<std::size_t>(static_cast<const char*>(found) - in);
                if (offset >= before && bytes.substr(offset - before, mark.size()) == mark &&
                    ++marks > 5) {
                    return false;
                }
                from = offset + 1;
            }
            if (hit == size) break;
            at = hit + 1;
            if (in[hit] == '\0') return false;
            if (in[hit] == cr && at < size && in[at] == lf) continue;  // the LF ends the line
            std::size_t content_end = hit;
            if (in[hit] == lf && hit > 0 && in[hit - 1] == cr) content_end = hit - 1;
            if (ends_block(bytes, content_end)) marks = 0;
        }
        return true;
    }

  private:
    // Whether the file's line that ends at `content_end` (its CR or LF) may end a block that
    // starts at 0: the line terminator that follows it must be one that the marks conversion
    // finds.
    bool ends_block(std::string_view text, std::size_t content_end) const {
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
        while (end > 0) {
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
};

// The source without its first `skip` bytes (a byte-order mark).
class skipping_source final : public byte_source {
  public:
    skipping_source(byte_source& source, std::size_t skip) : source_(source), skip_(skip) {}
    std::size_t read(char* into, std::size_t room) override {
        while (skipped_ < skip_) {
            char gone[4];
            const std::size_t got = source_.read(gone, std::min(sizeof gone, skip_ - skipped_));
            if (got == 0) return 0;
            skipped_ += got;
        }
        return source_.read(into, room);
    }
    void rewind() override {
        source_.rewind();
        skipped_ = 0;
    }

  private:
    byte_source& source_;
    std::size_t skip_;
    std::size_t skipped_ = 0;
};

// A block of whole lines, what was found in it and what it converts to.
struct block {
    text::byte_buffer window{large_memory()};  // [0, cut) the block, then the next one's start
    std::size_t cut = 0;
    std::size_t start = 0;  // offset of the block in the input
    bool first = false;
    bool last = false;

    std::size_t ill_formed = none;  // offset within the block of a byte that is no UTF-8
    text::colour_check colours;     // lines within the block

    text::byte_buffer lines{large_memory()};
    text::byte_buffer marks{large_memory()};
    text::byte_buffer output{large_memory()};
    std::vector<plain_run> runs;
    std::string_view result;

    std::string_view bytes() const { return cut == 0 ? std::string_view{} : window.view(); }
};

// A block that grew for a long line gives back its room once it is done.
void trim(block& b, std::size_t block_size) {
    const std::size_t keep = std::max<std::size_t>(block_size, 1) * 8;
    for (text::byte_buffer* buffer : {&b.window, &b.lines, &b.marks, &b.output}) {
        if (buffer->capacity() > keep) *buffer = text::byte_buffer(large_memory());
    }
}

// Reads the source a block at a time.
class block_reader {
  public:
    block_reader(byte_source& source, const listing_reader& reader, std::size_t block_size)
        : source_(source), reader_(reader), block_size_(std::max<std::size_t>(block_size, 1)) {}

    // The next block into `b`; false at the end of the input.
    bool fill(block& b) {
        if (ended_ && carry_.size() == 0) return false;
        b.window.resize(0);
        append(b.window, carry_.view());
        carry_.resize(0);
        b.first = next_start_ == 0;
        b.start = next_start_;
        std::size_t target = std::max(block_size_, b.window.size() + 1);
        while (true) {
            while (!ended_ && b.window.size() < target) {
                const std::size_t used = b.window.size();
                const std::size_t step =
                    std::min(target - used, std::max<std::size_t>(used, std::size_t{1} << 20));
                b.window.resize(used + step);
                const std::size_t got = source_.read(b.window.data() + used, step);
                b.window.resize(used + got);
                if (got == 0) ended_ = true;
            }
            if (ended_) {
                b.cut = b.window.size();
                break;
            }
            b.cut = reader_.last_cut(b.window.view());
            if (b.cut > 0) {
                append(carry_, b.window.view().substr(b.cut));
                b.window.resize(b.cut);
                break;
            }
            if (b.window.size() >= line_limit) {
                throw input_failure{"holds a line of more than " +
                                    std::to_string(line_limit >> 20) +
                                    " MiB, more than the converter holds"};
            }
            target = std::min(b.window.size() * 2, line_limit);
        }
        b.last = ended_ && carry_.size() == 0;
        next_start_ += b.cut;
        return b.cut > 0;
    }

  private:
    static void append(text::byte_buffer& to, std::string_view bytes) {
        if (bytes.empty()) return;
        const std::size_t used = to.size();
        to.resize(used + bytes.size());
        std::memcpy(to.data() + used, bytes.data(), bytes.size());
    }

    byte_source& source_;
    const listing_reader& reader_;
    std::size_t block_size_;
    text::byte_buffer carry_{large_memory()};
    std::size_t next_start_ = 0;
    bool ended_ = false;
};

enum class pass { check, convert };

// What one block is: its faults (check), or its output (convert).
void process(const listing_reader& reader, pass what, block& b) {
    b.ill_formed = none;
    b.colours = {};
    b.result = {};
    b.lines.resize(0);
    b.runs.clear();
    const std::string_view bytes = b.bytes();
    if (what == pass::check) {
        // Most blocks are seen to be well within the rules without reading their lines.
        const bool well_formed =
            reader.encoding() == listing_encoding::cp932 || is_well_formed_utf8(bytes);
        if (well_formed && (reader.what() == conversion::breaks_only ||
                            reader.surely_within_colour_limit(bytes))) {
            b.colours.lines = none;  // not counted
            return;
        }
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
        append_utf8(result, bytes, b.runs, b.output);
        result = b.output.view();
    }
    b.result = result;
}

// Reads every block of `blocks`, has `workers` threads process them, and hands them to `done` in
// their order; `done` returns false to stop. A fault of a thread is thrown again here.
template <class Process, class Done>
void run_blocks(block_reader& blocks, std::size_t workers, std::size_t block_size,
                const Process& work, const Done& done) {
    if (workers <= 1) {
        block b;
        while (blocks.fill(b)) {
            work(b);
            if (!done(b)) return;
            trim(b, block_size);
        }
        return;
    }
    const std::size_t slots = workers + 2;
    std::vector<block> ring(slots);
    std::vector<char> processed(slots, 0);
    std::mutex lock;
    std::condition_variable work_ready;  // for the threads: a block read, or the end
    std::condition_variable block_done;  // for the reader: a block processed, or a fault
    std::size_t filled = 0;              // blocks read
    std::size_t next_to_process = 0;     // the next block a thread takes
    bool stop = false;
    std::exception_ptr fault;

    auto worker = [&] {
        std::unique_lock<std::mutex> held(lock);
        while (true) {
            work_ready.wait(held, [&] { return stop || next_to_process < filled; });
            if (stop) return;
            const std::size_t index = next_to_process++ % slots;
            held.unlock();
            try {
                work(ring[index]);
            } catch (...) {
                held.lock();
                if (!fault) fault = std::current_exception();
                stop = true;
                block_done.notify_one();
                return;
            }
            held.lock();
            processed[index] = 1;
            block_done.notify_one();
        }
    };
    std::vector<std::thread> threads;
    struct joiner {
        std::vector<std::thread>& threads;
        std::mutex& lock;
        std::condition_variable& work_ready;
        bool& stop;
        ~joiner() {
            {
                const std::lock_guard<std::mutex> held(lock);
                stop = true;
            }
            work_ready.notify_all();
            for (std::thread& t : threads) t.join();
        }
    } join_all{threads, lock, work_ready, stop};
    try {
        for (std::size_t n = 0; n < workers; ++n) threads.emplace_back(worker);
    } catch (const std::system_error&) {
        // Fewer threads where the system gives no more; without any, the work is done here.
        if (threads.empty()) {
            run_blocks(blocks, 1, block_size, work, done);
            return;
        }
    }

    std::size_t written = 0;
    bool ended = false;
    std::unique_lock<std::mutex> held(lock);
    while (true) {
        if (fault) std::rethrow_exception(fault);
        const std::size_t oldest = written % slots;
        if (written < filled && processed[oldest] != 0) {
            held.unlock();
            const bool go_on = done(ring[oldest]);
            trim(ring[oldest], block_size);
            held.lock();
            processed[oldest] = 0;
            ++written;
            if (!go_on) return;
            continue;
        }
        if (!ended && filled - written < slots) {
            held.unlock();
            const bool got = blocks.fill(ring[filled % slots]);
            held.lock();
            if (got) {
                ++filled;
                work_ready.notify_one();
            } else {
                ended = true;
            }
            continue;
        }
        if (ended && written == filled) return;
        block_done.wait(held, [&] { return fault || processed[oldest] != 0; });
    }
}

std::string place_text(text::text_place place) {
    return "line " + std::to_string(place.line) + ", column " + std::to_string(place.column);
}

stream_outcome failure(exit_status status, const std::string& message) {
    return {status, "bidloom-convert: " + message + "\n"};
}

// The line ends among the first `count` bytes of the source, read from its start.
std::size_t line_ends_before(byte_source& source, std::size_t count) {
    source.rewind();
    text::byte_buffer buffer(large_memory());
    buffer.resize(std::size_t{1} << 20);
    std::size_t ends = 0;
    bool after_cr = false;
    for (std::size_t left = count; left > 0;) {
        const std::size_t got = source.read(buffer.data(), std::min(left, buffer.size()));
        if (got == 0) break;
        left -= got;
        for (std::size_t i = 0; i < got; ++i) {
            const char byte = buffer.data()[i];
            if (byte == lf) {
                if (!after_cr) ++ends;
            } else if (byte == cr) {
                ++ends;
            }
            after_cr = byte == cr;
        }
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

// The lines of the conversion before the block that starts at `start`, read again.
std::size_t lines_before(byte_source& source, const listing_reader& reader,
                         const conversion_settings& settings, std::size_t start) {
    source.rewind();
    block_reader blocks(source, reader, settings.piece_size);
    std::size_t lines = 0;
    block b;
    while (b.start + b.cut < start && blocks.fill(b)) {
        b.lines.resize(0);
        b.runs.clear();
        reader.read_lines(b.bytes(), b.lines, b.runs);
        lines += text::check_colour_limit(b.lines.view()).lines;
    }
    return lines;
}

findings check(byte_source& source, const listing_reader& reader,
               const conversion_settings& settings) {
    findings found;
    source.rewind();
    block_reader blocks(source, reader, settings.piece_size);
    std::size_t ill_formed_block = 0;
    std::size_t refused_block = none;
    run_blocks(
        blocks, settings.workers, settings.piece_size,
        [&](block& b) { process(reader, pass::check, b); },
        [&](block& b) {
            if (b.ill_formed != none) {
                found.ill_formed = true;
                found.place = place_of_utf8_byte(b.bytes(), b.ill_formed);
                ill_formed_block = b.start;
                return false;
            }
            if (refused_block == none && b.colours.refused_line != 0) {
                found.refused_line = b.colours.refused_line;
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
        found.refused_line += lines_before(source, reader, settings, refused_block);
    }
    return found;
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
    listing_reader reader(encoding, chosen.what);
    // Execute alone refuses nothing in code page 932: no reading before the conversion.
    if (encoding == listing_encoding::utf8 || chosen.what != conversion::breaks_only) {
        const findings found = check(source, reader, settings);
        if (found.ill_formed) {
            if (fall_back_to_cp932) {
                return convert_source(source, listing_encoding::cp932, chosen, settings, sink,
                                      sink_failure, false);
            }
            return failure(bad_input, "the input is not UTF-8 at " + place_text(found.place));
        }
        if (found.refused_line != 0) return refused(found.refused_line);
    }
    source.rewind();
    block_reader blocks(source, reader, settings.piece_size);
    stream_outcome outcome;
    run_blocks(
        blocks, settings.workers, settings.piece_size,
        [&](block& b) { process(reader, pass::convert, b); },
        [&](block& b) {
            if (b.ill_formed != none || b.colours.refused_line != 0) {
                outcome = failure(bad_input, settings.input_name + " changed while it was read");
                return false;
            }
            if (!b.result.empty() && !sink(b.result)) {
                outcome = failure(bad_input, sink_failure);
                return false;
            }
            return true;
        });
    return outcome;
}

// The whole source, up to held_input_limit bytes.
text::byte_buffer hold(byte_source& source) {
    text::byte_buffer held(large_memory());
    std::size_t used = 0;
    while (true) {
        if (used > held_input_limit) {
            throw input_failure{"holds more than " + std::to_string(held_input_limit >> 20) +
                                " MiB in UTF-16, more than the converter holds"};
        }
        held.resize(used + std::max<std::size_t>(used, std::size_t{1} << 20));
        const std::size_t got = source.read(held.data() + used, held.size() - used);
        used += got;
        held.resize(used);
        if (got == 0) break;
    }
    return held;
}

stream_outcome convert_any(byte_source& source, const options& chosen,
                           const conversion_settings& settings, const byte_sink& sink,
                           const std::string& sink_failure) {
    // The first bytes tell of a byte-order mark.
    char first[3] = {};
    std::size_t known = 0;
    source.rewind();
    while (known < sizeof first) {
        const std::size_t got = source.read(first + known, sizeof first - known);
        if (got == 0) break;
        known += got;
    }
    const std::string_view start(first, known);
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
    const bool little_endian = marked.encoding == text::file_encoding::utf16le;
    text::byte_buffer utf8(large_memory());
    {
        source.rewind();
        skipping_source rest(source, marked.mark_length);
        const text::byte_buffer units = hold(rest);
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

std::size_t held_source::read(char* into, std::size_t room) {
    const std::size_t got = std::min(room, bytes_.size() - at_);
    if (got > 0) std::memcpy(into, bytes_.data() + at_, got);
    at_ += got;
    return got;
}

stream_outcome stream_conversion(byte_source& source, const options& chosen,
                                 const conversion_settings& settings, const byte_sink& sink,
                                 const std::string& sink_failure) {
    try {
        return convert_any(source, chosen, settings, sink, sink_failure);
    } catch (const input_failure& failed) {
        return failure(bad_input, "cannot read " + settings.input_name + ": " + failed.reason);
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
    if (done.status != success) done.pieces.clear();
    return done;
}

}  // namespace bidloom::cli
