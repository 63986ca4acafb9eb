#pragma once
// How MAINFORM's window and controls, and the preview window, can be found from outside the program
// (the end-to-end tests): the class names of the windows and the identifiers of the controls, in
// creation order.

#include <cstddef>

namespace bidloom::platform::win32 {

inline constexpr wchar_t mainform_class[] = L"BidloomMainform";
// The preview window, owned by MAINFORM; its one child is a rich edit control.
inline constexpr wchar_t preview_class[] = L"BidloomPreview";

// The control at place `index` of the window description has the identifier first_control_id +
// index.
inline constexpr int first_control_id = 101;

constexpr int control_id(std::size_t index) {
    return first_control_id + static_cast<int>(index);
}

// Items that the window menu gains (below 0xF000 and with the low four bits clear, as the system
// keeps those for itself).
inline constexpr unsigned copy_text_command = 0x0110;
inline constexpr unsigned copy_graphic_command = 0x0120;
inline constexpr unsigned preview_command = 0x0130;

}  // namespace bidloom::platform::win32
