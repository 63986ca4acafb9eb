#pragma once
// A listing file as the program reads it, the same in the window (a file given at start) and in the
// converter: its encoding, found from its bytes, and its line rules.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace bidloom::text {

enum class file_encoding { cp932, utf8, utf16le, utf16be };

struct detected_encoding {
    file_encoding encoding;
    std::size_t mark_length;  // the byte-order mark's bytes at the start, which are no text
};

// A UTF-8 byte-order mark (EF BB BF) or a UTF-16 one (FF FE, FE FF) says it; otherwise bytes that
// are well-formed UTF-8 with one of 0x80 or above are UTF-8; otherwise they are code page 932
// (plain ASCII among them).
detected_encoding detect_encoding(std::string_view file_bytes);

// The text of a file in UTF-8 or UTF-16 (`encoding` as detected, the mark left off) as UTF-16. What
// is ill-formed becomes U+FFFD, so that the seller sees where it was; nothing is dropped.
std::u16string decode_unicode(std::string_view bytes, file_encoding encoding);

// The file's lines, each followed by CR LF. A line ends at CR LF, at a lone CR and at a lone LF;
// NUL bytes are dropped; a 0x1A that is the last byte ends the line and is dropped. Nothing when
// the text is already at its end: empty, or its only byte is 0x1A. Lines may be of any length. The
// rules read only ASCII bytes, so they hold for code page 932 and UTF-8 alike.
std::optional<std::string> file_lines(std::string_view bytes);

}  // namespace bidloom::text
