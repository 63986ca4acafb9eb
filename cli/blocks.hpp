#pragma once
// The reader of blocks: the input read a chunk at a time, each chunk made a block of whole lines
// that the conversion reads as it reads them within the whole text. A block is found from the
// chunk's own bytes, so that the blocks are the same whichever thread reads which chunk.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

#include "cli/large_memory.hpp"
#include "cli/options.hpp"
#include "cli/source.hpp"
#include "text/byte_buffer.hpp"
#include "text/encoding.hpp"
#include "text/utf8.hpp"

namespace bidloom::cli {

// How a listing's lines are read, and the places where it may be cut into blocks: just after a
// line of the file whose terminator the marks conversion finds, so that each block converts as it
// does within the whole text.
class block_rules {
  public:
    block_rules(text::encoding encoding, conversion what) : encoding_(encoding), what_(what) {}

    text::encoding encoding() const { return encoding_; }
    conversion what() const { return what_; }

    // Execute ends every line with "<BR>" CR LF; the HTML-mode box holds the file's lines as they
    // are, each followed by CR LF.
    std::string_view line_end() const;

    // The first place in [from, to) of `window` where a block may start. The window need not
    // start at a character start: a place that the bytes of the window do not settle is passed
    // by, so that any window that starts at the same byte finds the same place. The window must
    // hold the byte after `to` unless it ends the input. npos where there is none.
    std::size_t first_cut(std::string_view window, std::size_t from, std::size_t to) const;

    // Whether no line of the conversion in `bytes`, which start a block, can open more than five
    // coloured spans: each stretch of the file's lines between places where the conversion surely
    // ends a line holds at most five byte sequences of "［" (wherever they stand: a mark is one at
    // a character start). A NUL, which the reading drops and which may join bytes into one, asks
    // for a closer look. Where `bound` is given, it is set to text::utf8_share_bound(bytes), read
    // in the same pass where that can be.
    bool surely_within_colour_limit(std::string_view bytes,
                                    text::utf8_share* bound = nullptr) const;

  private:
    // Whether the file's line that ends at `content_end` (its CR or LF) may end a block: the line
    // terminator that follows it must be one that the marks conversion finds. Where
    // `starts_character`, the text starts a character (a block does); otherwise a place whose
    // character start the text does not settle is none.
    bool ends_block(std::string_view text, std::size_t content_end,
                    bool starts_character = true) const;

    text::encoding encoding_;
    conversion what_;
};

// A block of whole lines, as read.
struct block {
    text::byte_buffer room{large_memory()};  // what the bytes are read into, where the source
                                             // holds none
    std::string_view window;                 // the bytes read, from the chunk's start
    std::size_t start = 0;                   // offset of the block in the input
    std::size_t begin = 0;                   // and in the window
    std::size_t end = 0;                     // in the window
    bool first = false;
    bool last = false;

    std::string_view bytes() const {
        return end == begin ? std::string_view{} : window.substr(begin, end - begin);
    }
};

// Reads the chunks of a source as blocks. Chunk i starts at i * chunk_size(); its block begins at
// the first place in it where a block may start, as the bytes from the chunk's start settle it,
// and ends where the block of the next chunk that holds such a place starts, however far a long
// line takes it. The first block starts at 0; a chunk without such a place (within a long line)
// has an empty block. A line of the conversion longer than `longest_line` bytes before its
// terminator is refused (input_failure), as soon as it is seen to be.
class block_reader {
  public:
    block_reader(byte_source& source, const block_rules& rules, std::size_t chunk_size,
                 std::size_t longest_line = line_limit);

    std::size_t chunks() const { return size_ == 0 ? 0 : (size_ - 1) / chunk_ + 1; }
    std::size_t chunk_size() const { return chunk_; }
    const block_rules& rules() const { return rules_; }

    // The block of chunk `index` into `b`, whose room is kept from one block to the next.
    void read(std::size_t index, block& b) const;

  private:
    void read_block(std::size_t index, block& b) const;
    input_failure too_long() const;
    void check_lines(const block& b) const;
    bool extend(block& b, std::size_t from, std::size_t length) const;

    byte_source& source_;
    std::optional<std::string_view> held_;  // the source's bytes, where it holds them
    const block_rules& rules_;
    std::size_t size_;
    std::size_t chunk_;
    std::size_t line_limit_;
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
    std::optional<std::string_view> held() override {
        const std::optional<std::string_view> all = source_.held();
        if (!all) return std::nullopt;
        return all->substr(std::min(skip_, all->size()));
    }

  private:
    byte_source& source_;
    std::size_t skip_;
};

// The share of UTF-8 of the whole source (text::measure_utf8), read `piece` bytes at a time where
// it does not hold them.
text::utf8_share measure_utf8_of(byte_source& source, std::size_t piece = std::size_t{1} << 20);

// The line ends (CR LF, a lone CR, a lone LF) among the first `count` bytes of the source, and
// among some bytes.
std::size_t line_ends_before(byte_source& source, std::size_t count);
std::size_t line_ends_in(std::string_view bytes);

}  // namespace bidloom::cli
