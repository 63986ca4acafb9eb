#pragma once
// The path of the program's own file from GetModuleFileNameW, however long it is.

#include <windows.h>

#include <string>

namespace bidloom::platform::win32 {

using module_file_name_function = DWORD(WINAPI*)(HMODULE, LPWSTR, DWORD);

// Asks `query` for the program's own path with a buffer that grows until the path fits (paths may
// be longer than MAX_PATH). Empty when the query answers nothing, or cuts the path even at the
// longest size that a Windows path can have.
std::wstring module_path(module_file_name_function query);

}  // namespace bidloom::platform::win32
