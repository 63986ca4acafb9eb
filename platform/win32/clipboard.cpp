/*
 * Puts text or a bitmap on the clipboard. Both calls follow one order: open with retries, let
 * held_clipboard close it again on return or throw, empty it, which makes `owner` its owner, then
 * hand over the data.
 */
#include "platform/win32/clipboard.hpp"

#include <cstring>
#include <string>

#include "platform/win32/system_text.hpp"

namespace bidloom::platform::win32 {
namespace {

// With 25 ms after each failed try, busy is reported after about 40 * 25 = 1000 ms.
constexpr int open_attempts = 40;
constexpr DWORD open_pause_ms = 25;
constexpr LCID japanese = 0x0411;

bool open_clipboard(HWND owner) {
    for (int attempt = 0; attempt < open_attempts; ++attempt) {
        if (OpenClipboard(owner)) return true;
        Sleep(open_pause_ms);
    }
    return false;
}

// Closes the clipboard on every way out.
struct held_clipboard {
    ~held_clipboard() { CloseClipboard(); }
};

HGLOBAL global_copy(const void* bytes, std::size_t size) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (memory == nullptr) throw failure(error::out_of_memory, {});
    void* target = GlobalLock(memory);
    std::memcpy(target, bytes, size);
    GlobalUnlock(memory);
    return memory;
}

// On success the memory belongs to the system and must not be freed here. On refusal it is still
// the program's; the error is read first, since GlobalFree may change it.
void place(UINT format, HGLOBAL memory) {
    if (SetClipboardData(format, memory) == nullptr) {
        const DWORD error = GetLastError();
        GlobalFree(memory);
        throw system_failure(error);
    }
}

}  // namespace

clipboard_result put_text_on_clipboard(HWND owner, std::string_view cp932) {
    const std::wstring unicode = wide(cp932);
    if (!open_clipboard(owner)) return clipboard_result::busy;
    held_clipboard held;
    if (!EmptyClipboard()) throw last_error_failure();
    const std::string ansi(cp932);  // with its NUL
    place(CF_TEXT, global_copy(ansi.c_str(), ansi.size() + 1));
    place(CF_UNICODETEXT, global_copy(unicode.c_str(), (unicode.size() + 1) * sizeof(wchar_t)));
    place(CF_LOCALE, global_copy(&japanese, sizeof japanese));
    return clipboard_result::placed;
}

// Takes the bitmap over on each path: it is deleted when the clipboard is busy or refuses it, so
// the caller must not delete it afterwards.
clipboard_result put_bitmap_on_clipboard(HWND owner, HBITMAP bitmap) {
    if (!open_clipboard(owner)) {
        DeleteObject(bitmap);
        return clipboard_result::busy;
    }
    held_clipboard held;
    if (!EmptyClipboard() || SetClipboardData(CF_BITMAP, bitmap) == nullptr) {
        const DWORD error = GetLastError();
        DeleteObject(bitmap);
        throw system_failure(error);
    }
    return clipboard_result::placed;
}

}  // namespace bidloom::platform::win32
