#pragma once
// A listing file's lines as the window reads them (text::file_lines), Execute and one click on
// 変換, in one pass over the file's bytes, in either encoding: for the converter, which reads files
// far larger than a window holds, and would otherwise write and read every byte twice more.

#include <cstddef>
#include <string_view>

#include "text/byte_buffer.hpp"
#include "text/encoding.hpp"

namespace bidloom::text {

struct listing_conversion {
    enum kind_t {
        converted,
        refused,      // a line opens more than five coloured spans
        needs_steps,  // the bytes hold what this pass does not read (below)
    } kind = converted;
    std::size_t refused_offset = 0;  // in the bytes: the sixth colour mark of the refused line
    bool changed = false;            // whether a mark was converted
};

// Appends to `out` the text that append_file_lines(bytes, "<BR>" CR LF) gives, converted by
// convert_marks_into where `with_marks` (the text itself where no mark converts), bytes that are
// whole lines of a file. `needs_steps`, with part of the text in `out`, where the bytes hold a NUL
// (which the lines drop, joining what stands around it), or, in code page 932, a line that ends
// with a lead byte without its second byte, which takes the "<" of its terminator: the two steps
// convert those.
listing_conversion convert_listing(std::string_view bytes, encoding in, bool with_marks,
                                   byte_buffer& out);

}  // namespace bidloom::text
