/*
 * Turns a preview run into UTF-16, from its character if it has one and from its text otherwise.
 */
#include "platform/preview_text/preview_text.hpp"

#include "platform/codepage/codepage.hpp"

namespace bidloom::platform {

std::u16string preview_run_text(const text::preview_run& run) {
    if (run.character == 0) return cp932_to_utf16(run.text);
    const char32_t code = run.character;
    if (code < 0x10000) return std::u16string(1, static_cast<char16_t>(code));
    // 0x1F600 gives the offset 0xF600, hence the pair D83D DE00.
    const char32_t offset = code - 0x10000;
    return {static_cast<char16_t>(0xD800 + (offset >> 10)),
            static_cast<char16_t>(0xDC00 + (offset & 0x3FF))};
}

}  // namespace bidloom::platform
