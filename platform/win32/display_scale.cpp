/*
 * Finds the scale of a window and the frame that goes with it, on systems with and without a scale
 * for each window. The newer system calls are looked up in user32 at their first use and kept, a
 * null included. Where one is absent or gives 0, dpi_of falls back on system_dpi, that on
 * screen_dpi, and that on 96.
 */
#include "platform/win32/display_scale.hpp"

namespace bidloom::platform::win32 {
namespace {

using set_thread_awareness_function = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
using window_dpi_function = UINT(WINAPI*)(HWND);
using system_dpi_function = UINT(WINAPI*)();
using adjust_for_dpi_function = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

// user32 stays loaded while the program runs: every window needs it.
template <typename Function>
Function user32_function(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"user32");
    if (user32 == nullptr) return nullptr;
    // Null where this user32 has no such name, which callers must test before the call.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

int screen_dpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen == nullptr ? 0 : GetDeviceCaps(screen, LOGPIXELSY);
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : described_dpi;
}

}  // namespace

void follow_display_scale_in_this_thread() {
    static const auto set_awareness =
        user32_function<set_thread_awareness_function>("SetThreadDpiAwarenessContext");
    if (set_awareness == nullptr) return;
    // Version 2 scales the frame and the controls' scroll bars too; the first version is there
    // from Windows 8.1 on.
    if (set_awareness(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) == nullptr)
        set_awareness(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
}

int dpi_of(HWND window) {
    static const auto window_dpi = user32_function<window_dpi_function>("GetDpiForWindow");
    if (window_dpi != nullptr && window != nullptr) {
        const UINT dpi = window_dpi(window);
        // GetDpiForWindow gives 0 for an invalid handle; the system's scale then stands in.
        if (dpi > 0) return static_cast<int>(dpi);
    }
    return system_dpi();
}

int system_dpi() {
    static const auto for_system = user32_function<system_dpi_function>("GetDpiForSystem");
    if (for_system != nullptr) {
        const UINT dpi = for_system();
        if (dpi > 0) return static_cast<int>(dpi);
    }
    return screen_dpi();
}

// Grows the client rectangle outwards by the frame, so the result's left and top can be negative.
// An empty client {0, 0, 0, 0} gives a rectangle as wide and high as the frame alone. The FALSE in
// both calls means no menu bar.
RECT outer_rect(RECT client, DWORD style, DWORD extended_style, int dpi) {
    static const auto adjust_for_dpi =
        user32_function<adjust_for_dpi_function>("AdjustWindowRectExForDpi");
    RECT outer = client;
    if (adjust_for_dpi == nullptr ||
        !adjust_for_dpi(&outer, style, FALSE, extended_style, static_cast<UINT>(dpi))) {
        outer = client;
        AdjustWindowRectEx(&outer, style, FALSE, extended_style);
    }
    return outer;
}

}  // namespace bidloom::platform::win32
