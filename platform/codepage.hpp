#pragma once
// Conversion between the program's code page 932 bytes and Unicode, as Windows maps code page 932.
// Implemented with the Windows API in platform/win32 and with iconv's "CP932" in platform/posix.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace bidloom::platform {

// Bytes that are no valid code page 932 (a lone lead byte) become the platform's replacement character.
std::u16string cp932_to_utf16(std::string_view bytes);

// Characters that code page 932 cannot hold become "?", as Windows does.
std::string utf16_to_cp932(std::u16string_view text);

// The same, but nothing when a character cannot be held; `bad_index` then gets the index of the first
// such UTF-16 unit.
std::optional<std::string> utf16_to_cp932_exact(std::u16string_view text, std::size_t* bad_index = nullptr);

}  // namespace bidloom::platform
