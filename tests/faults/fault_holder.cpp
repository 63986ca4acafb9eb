// Another program for the Windows fault tests: holds the clipboard for a while, or a file opened
// without any sharing until its standard input ends, or is a run of Bidloom killed while it
// writes the pair of files, or one that replaces the pair (and is killed by the test meanwhile).
// Prints "held" once it holds it.
//   fault_holder clipboard MILLISECONDS
//   fault_holder file PATH
//   fault_holder killed-while-staging FIRST SECOND
//   fault_holder replacing FIRST SECOND

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/win32/files.hpp"

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wcscmp(argv[1], L"clipboard") == 0) {
        while (!OpenClipboard(nullptr)) Sleep(5);
        std::puts("held");
        std::fflush(stdout);
        Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
        CloseClipboard();
        return 0;
    }
    if (argc == 3 && std::wcscmp(argv[1], L"file") == 0) {
        HANDLE file = CreateFileW(argv[2], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return 2;
        std::puts("held");
        std::fflush(stdout);
        char ignored;
        DWORD got = 0;
        while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &ignored, 1, &got, nullptr) && got > 0) {
        }
        CloseHandle(file);
        return 0;
    }
    if (argc == 4 && std::wcscmp(argv[1], L"killed-while-staging") == 0) {
        auto first = bidloom::platform::win32::stage_file(argv[2], "the first file's new content");
        auto second = bidloom::platform::win32::stage_file(argv[3], std::string(1 << 20, 'h'));
        std::puts("held");
        std::fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 9);
    }
    if (argc == 4 && std::wcscmp(argv[1], L"replacing") == 0) {
        auto first = bidloom::platform::win32::stage_file(argv[2], "the first file's new content");
        auto second =
            bidloom::platform::win32::stage_file(argv[3], "the second file's new content");
        std::puts("held");
        std::fflush(stdout);
        bidloom::platform::win32::replace_pair(*first, *second);
        return 0;
    }
    return 1;
}
