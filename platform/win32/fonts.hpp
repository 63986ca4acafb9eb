#pragma once
// Fonts of the window description as GDI fonts.

#include <windows.h>

#include <string>

#include "form/window_description.hpp"

namespace bidloom::platform::win32 {

// The face that is asked for: the described one where it is installed, else an installed Japanese
// gothic face of the same spacing (fixed or proportional), else the described one all the same.
std::wstring installed_face(const std::wstring& described);

// The font's character height in pixels on the screen, from its vertical resolution and physical
// height.
int screen_pixel_height(int points);

// A font of the description; the caller deletes it. Throws platform::failure when GDI refuses.
HFONT create_font(const form::font_description& font);

}  // namespace bidloom::platform::win32
