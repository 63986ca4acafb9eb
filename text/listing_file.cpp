/*
 * Tells a listing's encoding from its bytes, decodes Unicode text to UTF-16 and splits bytes into
 * lines ended by CR LF. Detection only reports the byte-order mark's length; the decoders do not
 * skip it, so the caller cuts it off first.
 */
#include "text/listing_file.hpp"

#include <algorithm>

#include "text/listing_lines.hpp"
#include "text/utf8.hpp"

namespace bidloom::text {
namespace {

constexpr char16_t replacement = u'\uFFFD';

std::u16string decode_utf8(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        utf8_error error{};
        const std::string_view rest = bytes.substr(at);
        if (auto units = utf8_to_utf16(rest, &error)) {
            out += *units;
            break;
        }
        // The bytes before the error are well-formed, so this second conversion has a value to
        // dereference.
        out += *utf8_to_utf16(rest.substr(0, error.byte_offset));
        out.push_back(replacement);
        // Passing just one bad byte keeps the loop moving and loses no text after it: 61 FF FE 62
        // gives "a", two U+FFFD, "b".
        at += error.byte_offset + 1;
    }
    return out;
}

std::u16string decode_utf16(std::string_view bytes, bool little_endian) {
    std::u16string out;
    out.reserve(bytes.size() / 2 + 1);
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        // The bytes 42 30 make 0x3042 in little-endian order, 0x4230 in big-endian.
        out.push_back(little_endian ? static_cast<char16_t>(first | (second << 8))
                                    : static_cast<char16_t>((first << 8) | second));
    }
    // A last byte that makes no unit.
    if (bytes.size() % 2 != 0) out.push_back(replacement);
    return out;
}

}  // namespace

detected_encoding detect_encoding(std::string_view file_bytes) {
    if (file_bytes.starts_with("\xEF\xBB\xBF")) return {file_encoding::utf8, 3};
    if (file_bytes.starts_with("\xFF\xFE")) return {file_encoding::utf16le, 2};
    if (file_bytes.starts_with("\xFE\xFF")) return {file_encoding::utf16be, 2};
    const bool beyond_ascii = std::any_of(file_bytes.begin(), file_bytes.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x80;
    });
    // A single ill-formed sequence anywhere, even a character cut short at the end, makes the
    // whole file code page 932.
    if (beyond_ascii && utf8_to_utf16(file_bytes).has_value()) return {file_encoding::utf8, 0};
    return {file_encoding::cp932, 0};
}

std::u16string decode_unicode(std::string_view bytes, file_encoding encoding) {
    switch (encoding) {
        case file_encoding::utf16le:
            return decode_utf16(bytes, true);
        case file_encoding::utf16be:
            return decode_utf16(bytes, false);
        case file_encoding::utf8:
        case file_encoding::cp932:
            break;
    }
    return decode_utf8(bytes);
}

std::optional<std::string> file_lines(std::string_view bytes) {
    byte_buffer lines;
    // Works on single bytes, so UTF-16 must not come here: its zero bytes would be dropped as NUL.
    if (!append_file_lines(bytes, "\r\n", lines)) return std::nullopt;
    return std::string(lines.view());
}

}  // namespace bidloom::text
