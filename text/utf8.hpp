#pragma once
// UTF-8 and UTF-16, for the places where the program meets Unicode text: the converter's UTF-8 mode
// and readable test inputs.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace bidloom::text {

// Where decoding stopped: the byte offset of the first ill-formed sequence (overlong forms,
// surrogates and values above U+10FFFF are ill-formed).
struct utf8_error {
    std::size_t byte_offset;
};

// Nothing when the bytes are no well-formed UTF-8; `error` then tells where.
std::optional<std::u16string> utf8_to_utf16(std::string_view bytes, utf8_error* error = nullptr);

// The offset of the first ill-formed sequence, as utf8_to_utf16 names it, or npos where the bytes
// are well-formed; much faster than decoding them.
std::size_t first_utf8_fault(std::string_view bytes);

// An unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);

// How much of a text reads as UTF-8: its bytes of 0x80 and above, how many of them form
// well-formed UTF-8 sequences, and how many sequences of three or four bytes there are, the text
// read as utf8_to_utf16 reads it and one byte on past each fault.
struct utf8_share {
    std::size_t high_bytes = 0;
    std::size_t in_sequences = 0;
    std::size_t long_sequences = 0;
    // Most of them, among which a character of three bytes or more, as every kana and kanji is:
    // UTF-8 with a few stray bytes (a text cut in the middle of a character, a Latin-1 "é"), not
    // text of another encoding. Short code page 932 text reads as sequences of two bytes by
    // chance (［赤 holds D4 90, 青 C2 90), never as Japanese.
    bool mostly_utf8() const { return long_sequences > 0 && most_in_sequences(); }
    // (A bound may count more than the high bytes.)
    bool most_in_sequences() const { return 2 * in_sequences > high_bytes; }
    utf8_share& operator+=(const utf8_share& more) {
        high_bytes += more.high_bytes;
        in_sequences += more.in_sequences;
        long_sequences += more.long_sequences;
        return *this;
    }
};
utf8_share measure_utf8(std::string_view bytes);

// At least the share's `in_sequences` (high_bytes as measure_utf8 counts them, long_sequences 0),
// many times faster: each sequence holds one lead byte and is as long as it says (C0-DF two bytes,
// E0-EF three, F0-FF four), so that bytes that could lead a sequence count for its length. Where
// the bound is no more than half the high bytes, the text is surely not mostly UTF-8.
utf8_share utf8_share_bound(std::string_view bytes);
// The bound's count for one byte: the most bytes of a sequence that it can lead (none for ASCII
// and continuation bytes), told by its upper four bits.
constexpr std::size_t utf8_bound_weight(unsigned char byte) {
    return byte < 0xC0 ? 0 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
}

// The bytes of 0x80 and above; of `least` and above.
std::size_t count_high_bytes(std::string_view bytes);
std::size_t count_bytes_from(std::string_view bytes, unsigned char least);

// The share of bytes that are well-formed UTF-8 (first_utf8_fault finds no fault in them), as
// measure_utf8 gives it, counted faster.
utf8_share share_of_well_formed(std::string_view bytes);

// 1-based line and column (in characters) of the UTF-16 unit at `index`; lines end with LF.
struct text_place {
    std::size_t line;
    std::size_t column;
};
text_place place_of_unit(std::u16string_view text, std::size_t index);

// The same for a byte offset into UTF-8 text, counting the characters before it on its line.
text_place place_of_byte(std::string_view utf8, std::size_t byte_offset);

}  // namespace bidloom::text
