/*
 * Carries text across the border between code page 932 bytes and the UTF-16 strings of Windows,
 * and turns system error numbers into failures. The conversion rules come from the shared code
 * page functions, with a separate pair for the edit box; here only the character type is changed.
 * Error text takes the same way back through narrow.
 */
#include "platform/win32/system_text.hpp"

#include <windows.h>

#include "platform/codepage/codepage.hpp"

namespace bidloom::platform::win32 {

// The pointer casts below reinterpret one unit type as the other, unit for unit, so the two must
// have the same size.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 units");

std::wstring wide(std::string_view cp932) {
    const std::u16string text = cp932_to_utf16(cp932);
    return {reinterpret_cast<const wchar_t*>(text.data()), text.size()};
}

std::string narrow(std::wstring_view text) {
    return utf16_to_cp932({reinterpret_cast<const char16_t*>(text.data()), text.size()});
}

std::wstring edit_box_wide(std::string_view cp932) {
    const std::u16string text = edit_box_unicode(cp932, u"\r\n");
    return {reinterpret_cast<const wchar_t*>(text.data()), text.size()};
}

std::string edit_box_narrow(std::wstring_view text) {
    return edit_box_bytes({reinterpret_cast<const char16_t*>(text.data()), text.size()});
}

std::string explanation_of(unsigned long error_number) {
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // here, which is why the address of the pointer is passed as the buffer. Inserts are ignored
    // because no arguments are supplied.
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error_number, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) return {};
    std::wstring_view text(buffer, length);
    // System messages usually end in a line break: "Access is denied.\r\n" shrinks from 19 units
    // to 17.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.remove_suffix(1);
    std::string result = narrow(text);
    // The view points into this buffer, so it is released after the conversion has made its own
    // copy.
    LocalFree(buffer);
    return result;
}

failure system_failure(unsigned long error_number) {
    return failure(static_cast<int>(error_number), explanation_of(error_number));
}

failure last_error_failure() {
    // The number is read before FormatMessageW runs, since that call can replace the thread's last
    // error.
    return system_failure(GetLastError());
}

}  // namespace bidloom::platform::win32
