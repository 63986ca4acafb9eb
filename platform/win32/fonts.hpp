#pragma once
// Fonts of the window description as GDI fonts.

#include <windows.h>

#include <string>

#include "form/description/window_description.hpp"

namespace bidloom::platform::win32 {

// The face that is asked for: the described one where it is installed, else an installed Japanese
// gothic face of the same spacing (fixed or proportional), else the described one all the same.
std::wstring installed_face(const std::wstring& described);

// The font's character height in pixels on the screen at 96 dots an inch, from the screen's
// vertical resolution and physical height as they are at 96 dots an inch.
int screen_pixel_height(int points);

// The font's character height in pixels at `dpi`: its height at 96 dots an inch, scaled.
int pixel_height_at(int points, int dpi);

// A font of the description at `dpi`; the caller deletes it. Throws platform::failure when GDI
// refuses.
HFONT create_font(const form::font_description& font, int dpi);

}  // namespace bidloom::platform::win32
