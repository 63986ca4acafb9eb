// font_probe.dll: loaded into bidloom.exe by a hook on its window procedure calls; answers the
// question in the shared block with the measures of the text in the control's own font.

#include <windows.h>

#include "tests/wine/font_probe.hpp"

namespace {

using namespace bidloom::wine_tests;

// Clears the old answer first and sets answered to 1 last, so a control that returns no font, or a
// handle GetObjectW rejects, leaves answered at 0 with no measures from an earlier question.
void answer(font_probe_block_layout& block) {
    block.answer = {};
    HWND control = reinterpret_cast<HWND>(block.question.control);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    if (font == nullptr || GetObjectW(font, sizeof block.answer.font, &block.answer.font) == 0)
        return;
    HDC dc = GetDC(control);
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    block.answer.cell_height = metrics.tmHeight;
    // Leaves out the leading inside the cell: a tmHeight of 16 with an internal leading of 3 gives
    // 13.
    block.answer.character_height = metrics.tmHeight - metrics.tmInternalLeading;
    const wchar_t* text = block.question.text;
    const int length = lstrlenW(text);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text, length, &extent);
    block.answer.width = extent.cx;
    block.answer.height = extent.cy;
    // DT_CALCRECT draws nothing: it takes the right edge as the wrapping width and moves bottom
    // down to fit the lines.
    RECT area{0, 0, block.question.wrap_width, 0};
    DrawTextW(dc, text, length, &area, DT_CALCRECT | DT_WORDBREAK | DT_LEFT);
    block.answer.wrapped_height = area.bottom - area.top;
    // The font belongs to the control, so it must be out of the DC before the release.
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    block.answer.answered = 1;
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK
    font_probe_hook(int code, WPARAM wparam, LPARAM lparam) {
    // Registering the same string gives the same number in every process of the session, so asker
    // and hook agree on it.
    static const UINT asked = RegisterWindowMessageW(font_probe_message);
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lparam);
    if (code == HC_ACTION && call != nullptr && call->message == asked) {
        if (HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, font_probe_block)) {
            if (void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0)) {
                answer(*static_cast<font_probe_block_layout*>(view));
                UnmapViewOfFile(view);
            }
            CloseHandle(mapping);
        }
    }
    // Runs for each call, answered or not, so other hooks still see the message.
    return CallNextHookEx(nullptr, code, wparam, lparam);
}
