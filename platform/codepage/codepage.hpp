#pragma once
// Conversion between the program's code page 932 bytes and Unicode, as Windows maps code page 932.
// Implemented with the Windows API in platform/win32 and with iconv's "CP932" in platform/posix.

#include <cstddef>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace bidloom::platform {

// Bytes that are no valid code page 932 (a lone lead byte) become the platform's replacement
// character.
std::u16string cp932_to_utf16(std::string_view bytes);

// Unicode as the program's bytes, by the one rule of every place where text enters the program (the
// window layers, the file loader, the system's texts), the same on every platform:
// - a character that code page 932 holds: its code;
// - a look-alike that code page 932 holds under another code point: that code (look_alike_code);
// - any other character: its HTML character reference "&#<decimal code point>;", one for a
//   character outside the BMP, which a browser shows as the character; a lone surrogate, which is
//   no character, as that of U+FFFD.
// Never a "?" for a character that was there.
std::string utf16_to_cp932(std::u16string_view text);

// The code page 932 code that stands for a look-alike character, one way: U+301C 〜 as ～ (81 60),
// U+2016 ‖ as ∥, U+2212 − as －, ¢ £ ¬ as ￠ ￡ ￢, U+2014 — as ―, ¦ as ￤, ¥ as ￥ (81 8F, where
// 5C would come back as a backslash), U+203E ‾ as ￣. Empty for any other character.
std::string_view look_alike_code(char32_t character);

// Nothing when a character cannot be held as its own code; `bad_index` then gets the index of the
// first such UTF-16 unit.
std::optional<std::string> utf16_to_cp932_exact(std::u16string_view text,
                                                std::size_t* bad_index = nullptr);

// A path as code page 932 text, by the rule of utf16_to_cp932; where the system's path cannot be
// decoded at all, its non-ASCII units become "?".
inline std::string path_to_cp932(const std::filesystem::path& path) {
    try {
        return utf16_to_cp932(path.u16string());
    } catch (const std::exception&) {
        std::string text;
        for (auto unit : path.native()) {
            const auto code = static_cast<std::make_unsigned_t<decltype(unit)>>(unit);
            text += code < 0x80 ? static_cast<char>(code) : '?';
        }
        return text;
    }
}

// The edit box's text as both window layers hold it, by one rule. A CR LF is the toolkit's
// `line_break`; a lone LF is kept as U+240A SYMBOL FOR LINE FEED and a lone CR as U+240D SYMBOL FOR
// CARRIAGE RETURN, marks that break no line, so that a text the program sets comes back byte for
// byte; a NUL ends the text, as it ends the text of any window.
std::u16string edit_box_unicode(std::string_view bytes, std::u16string_view line_break);

// The other way, by utf16_to_cp932: whatever the toolkit draws as a line break (CR LF, a lone CR or
// LF, U+2028 LINE SEPARATOR, U+2029 PARAGRAPH SEPARATOR) is CR LF; the two marks are their bytes
// again.
std::string edit_box_bytes(std::u16string_view text);

// Text pasted into the edit box from elsewhere, with every line break form that edit_box_bytes
// reads as one (CR LF, a lone CR or LF, U+2028, U+2029) as the toolkit's `line_break`, so that each
// pasted line is a line of the box.
std::u16string pasted_lines(std::u16string_view text, std::u16string_view line_break);

// The program's text as a console shows it, for messages on standard error: UTF-8 on POSIX, the
// console's output code page on Windows (the ANSI code page when there is no console).
std::string cp932_to_console(std::string_view bytes);

}  // namespace bidloom::platform
