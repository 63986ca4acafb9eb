// The smallest Win32 window program: the yardstick for bidloom.exe's start-up time. Given a file
// of code page 932 text, the window holds an edit box of ED_FORM's place, styles and font setting
// with that text, the focus in it at the end of its middle line: the yardstick for a key typed into
// bidloom.exe's box.
//   empty_window.exe [FILE]

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include "form/description/window_description.hpp"

namespace {

// Without the quit message the loop in wWinMain would go on after the window is closed and the
// process would not end.
LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// In code page 932 one or two bytes make one UTF-16 unit, so as many units as bytes are enough;
// the text is then cut to the count returned. Four bytes holding \"1\", a double-byte character
// and \"3\" give 3 units. Empty input returns early because MultiByteToWideChar fails on a length
// of zero.
std::wstring text_of_file(const wchar_t* path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    if (bytes.empty()) return {};
    const int size = static_cast<int>(bytes.size());
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    text.resize(static_cast<std::size_t>(
        MultiByteToWideChar(932, 0, bytes.data(), size, text.data(), size)));
    return text;
}

void add_edit_box(HWND window, const std::wstring& text) {
    const auto& description = bidloom::form::mainform.controls[0];
    HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL | WS_HSCROLL |
                                    ES_AUTOHSCROLL | ES_WANTRETURN,
                                description.x, description.y, description.width, description.height,
                                window, nullptr, nullptr, nullptr);
    HDC screen = GetDC(nullptr);
    const int height = bidloom::form::font_pixel_height(
        description.font.points, GetDeviceCaps(screen, VERTRES), GetDeviceCaps(screen, VERTSIZE));
    ReleaseDC(nullptr, screen);
    // A negative height asks for that character height; a positive one would be taken as the
    // height of the whole cell.
    HFONT font = CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, L"IPAGothic");
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Zero lifts the limit to the control's maximum; with the default one, a long text would leave
    // no room for a typed key.
    SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    SetWindowTextW(edit, text.c_str());
    // Looks for the first line end from the middle on: in \"ab\\r\\ncd\\r\\nef\", 10 units long,
    // the search starts at 5 and finds 6, the end of \"cd\". Without one, the caret goes to the
    // end of the text.
    std::size_t at = text.find(L"\r\n", text.size() / 2);
    if (at == std::wstring::npos) at = text.size();
    SendMessageW(edit, EM_SETSEL, at, static_cast<LPARAM>(at));
    SetFocus(edit);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int show_state) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = instance;
    window_class.lpszClassName = L"EmptyWindow";
    // A class background given as a system colour is its index plus one, so that index 0 differs
    // from no brush.
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClassW(&window_class);
    HWND window = CreateWindowExW(0, L"EmptyWindow", L"Empty",
                                  WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 52, 103,
                                  520, 260, nullptr, nullptr, instance, nullptr);
    ShowWindow(window, show_state);
    // The arguments come without the program's name, and all of them together are one path, so
    // blanks need no quotes; a surrounding pair is taken off.
    if (arguments != nullptr && arguments[0] != L'\0') {
        std::wstring path = arguments;
        if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"')
            path = path.substr(1, path.size() - 2);
        // Done after ShowWindow, because activating the window gives it the focus itself, which
        // would otherwise be taken from the edit box.
        add_edit_box(window, text_of_file(path.c_str()));
    }
    UpdateWindow(window);
    MSG message{};
    // GetMessageW returns 0 for the quit message and -1 for an error; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
