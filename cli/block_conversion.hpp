#pragma once
// The conversion of one block of whole lines: its lines as the window reads a file's lines, then
// Execute and the marks, in the block's encoding, through the text core's one conversion.

#include <cstddef>
#include <string_view>

#include "cli/blocks.hpp"
#include "cli/large_memory.hpp"
#include "text/byte_buffer.hpp"
#include "text/utf8.hpp"

namespace bidloom::cli {

enum class block_work {
    convert,  // the output, and whatever refuses it
    check,    // only whatever refuses the output: a byte that is no UTF-8, a refused line
};

// What a block converted to, and what was found in it. Its room is kept from one block to the
// next.
struct converted_block {
    text::byte_buffer lines{large_memory()};
    text::byte_buffer marks{large_memory()};
    std::string_view result;  // the output (convert), within `lines` or `marks`
    // The offset within the block's bytes of the first byte that is no UTF-8, in UTF-8; npos.
    std::size_t ill_formed = std::string_view::npos;
    // The file's line, counted from the block's first, of the sixth colour mark of a refused
    // line; 0 where none is refused.
    std::size_t refused_line = 0;
    // Where asked for, in a block read as code page 932: how much of it is UTF-8, and the offset of
    // its first byte that is no UTF-8 (npos).
    text::utf8_share share;
    // Whether `share` holds a bound (utf8_share_bound) that shows the block not mostly UTF-8,
    // instead of the share itself.
    bool share_bounded = false;
    std::size_t stray = std::string_view::npos;
};

// `measure_share`: where the block is read as code page 932, how much of it reads as UTF-8.
void convert_block(const block_rules& rules, const block& b, block_work work, bool measure_share,
                   converted_block& out);

// A block that grew for a long line gives back its room once it is done.
void trim(converted_block& c, std::size_t chunk_size);
void trim(block& b, std::size_t chunk_size);

}  // namespace bidloom::cli
