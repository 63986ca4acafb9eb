#pragma once
// The boundary between the program's code page 932 bytes and the wide-character calls of Windows,
// and the system's own text for an error number.

#include <string>
#include <string_view>

#include "platform/failure.hpp"

namespace bidloom::platform::win32 {

std::wstring wide(std::string_view cp932);
std::string narrow(std::wstring_view text);
// The same for the edit box, by the rule both window layers share (platform::edit_box_unicode).
std::wstring edit_box_wide(std::string_view cp932);
std::string edit_box_narrow(std::wstring_view text);

// The system's explanation of an error number in code page 932, without the line break at its end;
// empty where the system has none.
std::string explanation_of(unsigned long error_number);

// A failure carrying the system's number and its explanation.
failure system_failure(unsigned long error_number);
// The same for the thread's last error.
failure last_error_failure();

}  // namespace bidloom::platform::win32
