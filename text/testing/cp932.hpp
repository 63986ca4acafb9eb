#pragma once
// Readable test texts: UTF-8 with the invisible bytes written visibly, turned into code page 932.
//   ⏎ CR   ␊ LF   → tab   ␀ NUL   ␚ 1A   \xNN any byte (two hex digits)
// Everything else is UTF-8 that code page 932 must hold.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace bidloom::testing {

// Throws std::invalid_argument for a character that code page 932 cannot hold.
std::string cp932(std::string_view readable);

// The same notation with the text kept in UTF-8, for texts beyond code page 932.
std::string utf8(std::string_view readable);

// UTF-16 text as the bytes of a file: its byte-order mark unless `with_mark` is false, then the
// units in the order of `little_endian`.
std::string utf16_bytes(std::u16string_view units, bool little_endian, bool with_mark = true);

// The other way, for messages: code page 932 bytes written as readable UTF-8 in the same notation;
// bytes that are no character of code page 932 come out as \xNN.
std::string readable(std::string_view bytes);

// Code page 932 as UTF-8, where every byte is a character that comes back as the same bytes.
std::optional<std::string> as_utf8(std::string_view bytes);

// `part`, `n` times over.
std::string repeat(std::string_view part, std::size_t n);

// The text without its blanks, for what a readable expectation spells with blanks between its
// parts.
std::string without_spaces(std::string_view readable_text);

// The line terminator "<BR>" CR LF.
inline constexpr std::string_view terminator = "<BR>\r\n";

}  // namespace bidloom::testing
