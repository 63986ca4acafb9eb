#pragma once
// The window's scale: the window description is drawn at 96 dots an inch, and every position,
// size and font height of it is scaled by the dots per inch of the display the window is on.
// The functions that only newer Windows has are bound by name at run time; older Windows get the
// one scale of the whole system.

#include <windows.h>

namespace bidloom::platform::win32 {

// The dots per inch that the window description is drawn at.
inline constexpr int described_dpi = 96;

// A described length at `dpi`: value * dpi / 96, rounded once to the nearest pixel, halves away
// from zero.
constexpr int scaled(int value, int dpi) {
    const long long product = 1LL * value * dpi;
    const long long half = described_dpi / 2;
    return static_cast<int>(product >= 0 ? (product + half) / described_dpi
                                         : (product - half) / described_dpi);
}

// Makes the windows that this thread creates from now on follow the scale of the display they
// are on (per-monitor, version 2 where the system has it). The program's manifest asks the same
// for the whole process; this covers programs without it. Nothing where the system has no
// per-window scale.
void follow_display_scale_in_this_thread();

// The dots per inch of the display the window is on; the system's where the system has one for
// all windows.
int dpi_of(HWND window);
// The dots per inch of the system, which the display's resolution and physical height follow.
int system_dpi();

// The outer rectangle, frame and title bar, of a window of `style` and `extended_style` whose
// client area is `client`, at `dpi`; where the system has no frame for each scale, its own one.
RECT outer_rect(RECT client, DWORD style, DWORD extended_style, int dpi);

}  // namespace bidloom::platform::win32
