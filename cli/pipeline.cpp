#include "cli/pipeline.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <utility>

#include "cli/block_conversion.hpp"
#include "cli/blocks.hpp"
#include "cli/large_memory.hpp"
#include "cli/unicode_input.hpp"
#include "cli/workers.hpp"
#include "platform/codepage/codepage.hpp"
#include "text/listing_file.hpp"
#include "text/marks.hpp"
#include "text/utf8.hpp"

namespace bidloom::cli {

namespace {

constexpr std::size_t none = std::string_view::npos;
constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";
// Where the input starts with this many bytes that are no UTF-8, it is no use trying UTF-8.
constexpr std::size_t first_look = std::size_t{64} << 10;

std::string place_text(text::text_place place) {
    return "line " + std::to_string(place.line) + ", column " + std::to_string(place.column);
}

stream_outcome failure(exit_status status, const std::string& message) {
    return {status, "bidloom-convert: " + message + "\n", {}};
}

// What is said of the input's text, after its name where the settings ask for it.
std::string of_input(const conversion_settings& settings, const std::string& message) {
    return settings.name_in_messages ? settings.input_name + ": " + message : message;
}

stream_outcome refused(const conversion_settings& settings, std::size_t line_number) {
    return failure(
        too_many_colours,
        of_input(settings, "line " + std::to_string(line_number) + ": " +
                               platform::cp932_to_console(text::too_many_colours_message)));
}

// A place in the input, found in a block: the block's start and the place within it.
struct block_place {
    std::size_t block_start = 0;
    text::text_place within{};
};

// The place in the whole input.
text::text_place in_input(byte_source& source, const block_place& found) {
    text::text_place place = found.within;
    place.line += line_ends_before(source, found.block_start);
    return place;
}

// What one reading of a source found.
struct findings {
    std::optional<block_place> ill_formed;    // a byte that is no UTF-8, where UTF-8 is read
    std::optional<std::size_t> refused_line;  // the file's line, counted from the block
    std::size_t refused_block = 0;
    std::optional<block_place> stray;  // the first byte that is no UTF-8 in code page 932
    text::utf8_share share;
    bool share_bounded = false;  // some of `share` is a bound (converted_block::share_bounded)
};

// The threads that pay for `size` bytes. Measured on a listing in code page 932, whole process,
// alternating runs on a machine of 15 processors: at 1 MiB two threads and more were slower than
// one (their start and their blocks' fresh room cost more than they gave); at 4 MiB four were a
// quarter faster than one, at 16 MiB four to eight about twice as fast, and at 64 MiB eight three
// times as fast, where fifteen gave no more than eight. So none below 2 MiB, and about the root
// of the number of 256 KiB pieces above, so that each thread has a few blocks and keeps their
// room warm. The line breaks alone are a copy bound by the memory's speed: on all cores 64 MiB took
// 1.08 to 1.25 times as long as on one in four of five runs, so they keep to one thread.
std::size_t workers_for(std::size_t size, conversion what, const conversion_settings& settings) {
    if (settings.threads_from == 0) return settings.workers;
    if (size < settings.threads_from || what == conversion::breaks_only) return 1;
    std::size_t root = 1;
    while ((root + 1) * (root + 1) <= size / (std::size_t{256} << 10)) ++root;
    return std::clamp<std::size_t>(root, 2, std::max<std::size_t>(settings.workers, 1));
}

// One reading of a source in blocks, their work done on the threads that pay, each block handed on
// in order. `take` returns false to stop.
class reading_pass {
  public:
    reading_pass(byte_source& source, const block_rules& rules, const conversion_settings& settings)
        : source_(source),
          rules_(rules),
          settings_(settings),
          reader_(source, rules, settings.piece_size, settings.line_limit) {}

    template <class Take>
    void run(block_work work, bool measure_share, const Take& take) {
        const std::size_t chunks = reader_.chunks();
        const std::size_t workers = workers_for(source_.size(), rules_.what(), settings_);
        slots_.resize(map_slots(chunks, workers));
        std::atomic<bool> checking_only{false};
        ordered_map(
            chunks, workers,
            [&](std::size_t index, std::size_t s) {
                slot& own = slots_[s];
                reader_.read(index, own.read);
                const block_work what = checking_only.load() ? block_work::check : work;
                convert_block(rules_, own.read, what, measure_share, own.done);
            },
            [&](std::size_t, std::size_t s) {
                slot& own = slots_[s];
                const step next = take(own.read, own.done);
                trim(own.read, reader_.chunk_size());
                trim(own.done, reader_.chunk_size());
                if (next == step::check_only) checking_only = true;
                return next != step::stop;
            });
    }

    enum class step { go_on, check_only, stop };

  private:
    struct slot {
        block read;
        converted_block done;
    };

    byte_source& source_;
    const block_rules& rules_;
    const conversion_settings& settings_;
    block_reader reader_;
    std::vector<slot> slots_;
};

using step = reading_pass::step;

// Notes what a block says about the reading; the step after it.
step note(findings& found, const block_rules& rules, const block& b, const converted_block& c,
          bool measure_share) {
    if (c.ill_formed != none) {
        found.ill_formed = block_place{b.start, place_of_utf8_byte(b.bytes(), c.ill_formed)};
        return step::stop;
    }
    if (measure_share) {
        found.share += c.share;
        found.share_bounded = found.share_bounded || c.share_bounded;
        if (!found.stray && c.stray != none) {
            found.stray = block_place{b.start, place_of_utf8_byte(b.bytes(), c.stray)};
        }
    }
    if (c.refused_line != 0 && !found.refused_line) {
        found.refused_line = c.refused_line;
        found.refused_block = b.start;
        // Past a refused line only a byte that is no UTF-8 counts still.
        return rules.encoding() == text::encoding::utf8 ? step::check_only : step::stop;
    }
    return found.refused_line ? step::check_only : step::go_on;
}

// How a source is read: in which encoding, and whether a byte that is no UTF-8 makes it code page
// 932 (as the window reads a file given at start); `measure_share` in code page 932 found so.
struct reading_choice {
    text::encoding encoding;
    bool falls_back = false;
    bool measure_share = false;
};

// The output held until the end, in regions of large pages: the blocks' own room stays with them,
// warm, while the output's room is touched once. The first region is about the size that the
// output of the input usually has.
class held_output {
  public:
    explicit held_output(std::size_t input_size)
        : next_(std::clamp<std::size_t>(input_size + input_size / 4 + 4096, 4096, region)) {}

    // The first block's own room is taken as it is, for the many inputs of one block; the blocks
    // after it are copied.
    void append(converted_block& c) {
        if (regions_.empty() && !c.result.empty()) {
            text::byte_buffer& own = c.result.data() == c.marks.data() ? c.marks : c.lines;
            const std::size_t size = c.result.size();
            own.resize(size);
            regions_.push_back(std::move(own));
            own = text::byte_buffer(large_memory());
            // Full: the next block starts a region of its own.
            regions_.back().resize(regions_.back().capacity());
            first_size_ = size;
            return;
        }
        append(c.result);
    }

    void append(std::string_view bytes) {
        while (!bytes.empty()) {
            if (regions_.empty() || regions_.back().size() == regions_.back().capacity()) {
                regions_.emplace_back(large_memory());
                regions_.back().reserve(next_);
                next_ = region;
            }
            text::byte_buffer& last = regions_.back();
            const std::size_t used = last.size();
            const std::size_t n = std::min(bytes.size(), last.capacity() - used);
            last.resize(used + n);
            std::memcpy(last.data() + used, bytes.data(), n);
            bytes.remove_prefix(n);
        }
    }

    // Each region is given back once written.
    bool write_to(const byte_sink& sink) {
        for (std::size_t i = 0; i < regions_.size(); ++i) {
            const std::string_view bytes = regions_[i].view();
            if (!sink(i == 0 && first_size_ != none ? bytes.substr(0, first_size_) : bytes)) {
                return false;
            }
            regions_[i] = text::byte_buffer();
        }
        return true;
    }

  private:
    static constexpr std::size_t region = std::size_t{32} << 20;
    std::vector<text::byte_buffer> regions_;
    std::size_t first_size_ = none;  // of the first region, where it is the first block's room
    std::size_t next_;
};

class conversion_run {
  public:
    conversion_run(byte_source& source, const options& chosen, const conversion_settings& settings,
                   const byte_sink& sink, const std::string& sink_failure)
        : source_(source),
          chosen_(chosen),
          settings_(settings),
          sink_(sink),
          sink_failure_(sink_failure) {}

    stream_outcome convert(reading_choice choice) {
        stream_outcome outcome = convert_once(choice);
        if (outcome.status == success && !source_.unchanged()) throw input_changed{};
        return outcome;
    }

  private:
    // The outcome of a reading that found something, or nothing.
    std::optional<stream_outcome> verdict(const findings& found) {
        if (found.ill_formed) {
            return failure(bad_input, of_input(settings_, "the input is not UTF-8 at ") +
                                          place_text(in_input(source_, *found.ill_formed)));
        }
        if (found.refused_line) {
            stream_outcome said = refused(
                settings_, *found.refused_line + line_ends_before(source_, found.refused_block));
            said.warning = warning(found);
            return said;
        }
        return std::nullopt;
    }

    std::string warning(const findings& found) {
        // UTF-8 with a stray byte reads as code page 932, where no mark converts: the seller is
        // told where the stray byte is.
        if (!found.stray || !nearly_utf8(found)) return {};
        return "bidloom-convert: " + of_input(settings_, "warning: the input is not UTF-8 at ") +
               place_text(in_input(source_, *found.stray)) +
               ", though most of it is; it is read as code page 932\n";
    }

    // Whether the input is mostly UTF-8. Where the blocks gave bounds, and they leave it open (a
    // text partly UTF-8, partly code page 932), it is measured again.
    bool nearly_utf8(const findings& found) {
        if (!found.share_bounded) return found.share.mostly_utf8();
        if (!found.share.most_in_sequences()) return false;
        return measure_utf8_of(source_).mostly_utf8();
    }

    stream_outcome code_page_932() { return convert_once({text::encoding::cp932, false, true}); }

    stream_outcome convert_once(const reading_choice& choice) {
        const block_rules rules(choice.encoding, chosen_.what);
        // Execute alone refuses nothing where no byte can be wrong: straight to the sink.
        const bool refuses = chosen_.what != conversion::breaks_only ||
                             (choice.encoding == text::encoding::utf8 && !choice.falls_back);
        if (!refuses) return streamed(rules, choice);
        // Bytes in memory are read again for nothing; the blocks' own room, kept warm, takes the
        // output to the sink.
        if (settings_.reread_held && source_.held()) return checked_then_streamed(rules, choice);
        if (source_.size() <= settings_.hold_limit) return held(rules, choice);
        return checked_then_streamed(rules, choice);
    }

    // One reading; each block goes to the sink as it is converted.
    stream_outcome streamed(const block_rules& rules, const reading_choice& choice) {
        findings found;
        bool sink_failed = false;
        reading_pass pass(source_, rules, settings_);
        pass.run(block_work::convert, choice.measure_share,
                 [&](const block& b, const converted_block& c) {
                     note(found, rules, b, c, choice.measure_share);
                     if (!c.result.empty() && !sink_(c.result)) {
                         sink_failed = true;
                         return step::stop;
                     }
                     return step::go_on;
                 });
        if (sink_failed) return failure(bad_input, sink_failure_);
        stream_outcome outcome;
        outcome.warning = warning(found);
        return outcome;
    }

    // One reading, the output held until the end.
    stream_outcome held(const block_rules& rules, const reading_choice& choice) {
        findings found;
        held_output output(source_.size());
        reading_pass pass(source_, rules, settings_);
        pass.run(block_work::convert, choice.measure_share,
                 [&](const block& b, converted_block& c) {
                     const step next = note(found, rules, b, c, choice.measure_share);
                     if (next != step::go_on || found.ill_formed) return next;
                     output.append(c);
                     return step::go_on;
                 });
        if (found.ill_formed && choice.falls_back) return code_page_932();
        if (auto said = verdict(found)) return *said;
        // Nothing written yet, so a file that changed meanwhile leaves the output empty.
        if (!source_.unchanged()) throw input_changed{};
        if (!output.write_to(sink_)) return failure(bad_input, sink_failure_);
        stream_outcome outcome;
        outcome.warning = warning(found);
        return outcome;
    }

    // A reading for whatever refuses the output, then one to convert it.
    stream_outcome checked_then_streamed(const block_rules& rules, const reading_choice& choice) {
        findings found;
        {
            reading_pass pass(source_, rules, settings_);
            pass.run(block_work::check, choice.measure_share,
                     [&](const block& b, const converted_block& c) {
                         return note(found, rules, b, c, choice.measure_share);
                     });
        }
        if (!source_.unchanged()) throw input_changed{};
        if (found.ill_formed && choice.falls_back) return code_page_932();
        if (auto said = verdict(found)) return *said;
        bool sink_failed = false;
        reading_pass pass(source_, rules, settings_);
        pass.run(block_work::convert, false, [&](const block&, const converted_block& c) {
            // The first reading found nothing: the file was written meanwhile.
            if (c.ill_formed != none || c.refused_line != 0) throw input_changed{};
            if (!c.result.empty() && !sink_(c.result)) {
                sink_failed = true;
                return step::stop;
            }
            return step::go_on;
        });
        if (sink_failed) return failure(bad_input, sink_failure_);
        stream_outcome outcome;
        outcome.warning = warning(found);
        return outcome;
    }

    byte_source& source_;
    const options& chosen_;
    const conversion_settings& settings_;
    const byte_sink& sink_;
    const std::string& sink_failure_;
};

// Whether the first bytes of the source hold a byte that is no UTF-8 (and so no try in UTF-8
// pays), looked at where they make no line longer than the look.
bool starts_with_no_utf8(byte_source& source) {
    text::byte_buffer first;
    first.resize(std::min(source.size(), first_look));
    first.resize(source.read_at(0, first.data(), first.size()));
    std::string_view bytes = first.view();
    // Up to the last line end, which no character holds.
    const std::size_t end = bytes.find_last_of("\r\n");
    if (end == none) return false;
    return text::first_utf8_fault(bytes.substr(0, end)) != none;
}

stream_outcome convert_any(byte_source& source, const options& chosen,
                           const conversion_settings& settings, const byte_sink& sink,
                           const std::string& sink_failure) {
    // The first bytes tell of a byte-order mark.
    char first[3] = {};
    const std::string_view start(first, source.read_at(0, first, sizeof first));
    auto convert = [&](byte_source& from, reading_choice choice) {
        return conversion_run(from, chosen, settings, sink, sink_failure).convert(choice);
    };
    auto after_mark = [&](std::size_t skip, reading_choice choice) {
        skipping_source rest(source, skip);
        return convert(rest, choice);
    };
    switch (chosen.encoding) {
        case input_encoding::cp932:
            return convert(source, {text::encoding::cp932});
        case input_encoding::utf8:
            return after_mark(start.starts_with(utf8_mark) ? utf8_mark.size() : 0,
                              {text::encoding::utf8});
        case input_encoding::detected:
            break;
    }
    // The byte-order marks are read as the window reads them.
    const text::detected_encoding marked = text::detect_encoding(start);
    if (marked.mark_length == 0) {
        // Without one, the text is UTF-8 where it is well-formed UTF-8 to its end; the first byte
        // that is no UTF-8 makes it code page 932. (ASCII alone converts to the same bytes either
        // way, and so does any text with Execute alone, which is why it warns of nothing.)
        if (chosen.what == conversion::breaks_only) {
            return convert(source, {text::encoding::cp932, false, false});
        }
        if (starts_with_no_utf8(source))
            return convert(source, {text::encoding::cp932, false, true});
        return convert(source, {text::encoding::utf8, true});
    }
    if (marked.encoding == text::file_encoding::utf8) {
        return after_mark(marked.mark_length, {text::encoding::utf8});
    }
    // UTF-16 is held whole and converted to UTF-8, which takes its place.
    const std::size_t size = source.size() - marked.mark_length;
    if (size > held_input_limit) {
        throw input_failure{"it holds more than " + size_text(held_input_limit) +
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
                           of_input(settings, "the input is not UTF-16 at ") +
                               place_text(place_of_utf16_unit(bytes, little_endian, bad)));
        }
    }
    held_source held(utf8.view());
    stream_outcome outcome = convert(held, {text::encoding::utf8});
    if (outcome.status == success && !source.unchanged()) throw input_changed{};
    return outcome;
}

}  // namespace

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
            if (!bytes.empty()) std::memcpy(piece.data(), bytes.data(), bytes.size());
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
