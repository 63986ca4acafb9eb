#pragma once
// The inline-mark conversion: colour, bold and large-type marks become HTML tags.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "text/byte_buffer.hpp"
#include "text/encoding.hpp"

namespace bidloom::text {

// What T_MSG shows when a line opens more than five coloured spans; code page 932.
// clang-format off
inline constexpr std::string_view too_many_colours_message = "\x45\x52\x52\x4F\x52\x21\x20\x81\x6D\x90\x46\x81\x60\x81\x6E\x82\xCC\x8E\x67\x97\x70\x82\xCD\x82\x50\x8D\x73\x82\x54\x8C\xC2\x82\xDC\x82\xC5\x82\xC5\x82\xB7\x81\x42"; // ERROR! ［色～］の使用は１行５個までです。
// clang-format on

// `source` is the text as converted: the input, with a line terminator appended when it held none.
// `changed` tells whether a mark was converted. That is the rule of one click on 変換: where it is
// set, the box takes `result` and `source` becomes the text that Undo brings back; where it is not,
// the box keeps its text as it was (the appended terminator is not written back), and so does the
// undo text.
struct converted_marks {
    std::string source;
    std::string result;
    bool changed = false;
};

// A line opened more than five coloured spans; line numbers count from 1. `offset`: where its
// sixth colour mark stands in the text.
struct too_many_colours {
    std::size_t line_number;
    std::size_t offset = 0;
};

using marks_outcome = std::variant<converted_marks, too_many_colours>;

marks_outcome convert_marks(std::string_view text);

// The same conversion for callers that keep the text themselves, without copying it, in code page
// 932 or in UTF-8 (whose characters it reads by the same rules: the UTF-8 result of a text that
// code page 932 holds is the code page 932 result in UTF-8): `result` receives the result when a
// mark was converted, and is left empty when none was (the result is then the source: the text,
// with a terminator appended when it held none).
struct marks_change {
    bool changed;
};
std::variant<marks_change, too_many_colours> convert_marks_into(std::string_view text,
                                                                byte_buffer& result,
                                                                encoding in = encoding::cp932);

// What the conversion of `text` would refuse, found without converting: the lines that it reads
// (the line terminators at character starts) and the first that opens more than five coloured
// spans, where one does (its number from 1, and the offset of its sixth colour mark; the counting
// stops there).
struct colour_check {
    std::size_t lines = 0;
    std::size_t refused_line = 0;
    std::size_t refused_offset = 0;
};
colour_check check_colour_limit(std::string_view text, encoding in = encoding::cp932);

// One line without its terminator; nothing when it opens more than five coloured spans.
std::optional<std::string> convert_line(std::string_view line, bool big_armed,
                                        encoding in = encoding::cp932);

// The offset of the first line terminator that the conversion reads in `text` (at a character
// start), or npos.
std::size_t find_terminator(std::string_view text, encoding in = encoding::cp932);

// Whether a line's first character after its blanks (half-width and full-width; tabs are none) is
// "＋": the line is armed for large type.
bool starts_large_type(std::string_view line, encoding in = encoding::cp932);

}  // namespace bidloom::text
