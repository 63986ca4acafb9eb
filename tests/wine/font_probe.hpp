#pragma once
// Measures texts in the font of a control of another process: font_probe.dll, hooked into the
// process that owns the control, answers one question at a time through a shared memory block.

#include <windows.h>

#include <cstdint>

namespace bidloom::wine_tests {

// The block's name, the message that asks, and the hook procedure that font_probe.dll exports.
inline constexpr const wchar_t* font_probe_block = L"Local\\BidloomFontProbe";
inline constexpr const wchar_t* font_probe_message = L"BidloomFontProbe";
inline constexpr const char* font_probe_hook = "font_probe_hook";

struct font_probe_question {
    std::uint64_t control;  // HWND
    std::int32_t wrap_width;
    wchar_t text[256];
};

struct font_probe_answer {
    std::int32_t answered;  // 1 when the control had a font that GDI knows
    LOGFONTW font;
    std::int32_t cell_height;       // tmHeight
    std::int32_t character_height;  // tmHeight less tmInternalLeading
    std::int32_t width, height;     // GetTextExtentPoint32W
    std::int32_t wrapped_height;    // DrawTextW with DT_WORDBREAK into wrap_width
};

struct font_probe_block_layout {
    font_probe_question question;
    font_probe_answer answer;
};

}  // namespace bidloom::wine_tests
