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

// Characters that code page 932 cannot hold become "?", as Windows does.
std::string utf16_to_cp932(std::u16string_view text);

// The same, but nothing when a character cannot be held; `bad_index` then gets the index of the
// first such UTF-16 unit.
std::optional<std::string> utf16_to_cp932_exact(std::u16string_view text,
                                                std::size_t* bad_index = nullptr);

// A path as code page 932 text, what code page 932 cannot hold as "?"; where the system's path
// cannot be decoded at all, its non-ASCII units become "?".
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

// The program's text as a console shows it, for messages on standard error: UTF-8 on POSIX, the
// console's output code page on Windows (the ANSI code page when there is no console).
std::string cp932_to_console(std::string_view bytes);

}  // namespace bidloom::platform
