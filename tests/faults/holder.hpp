#pragma once
// Another program holding what the Windows fault tests need held: fault_holder.exe, started beside
// the test program.

#include <windows.h>

#include <filesystem>
#include <string>

namespace bidloom::testing {

// fault_holder.exe, started beside this test; it holds what it was told to until it ends.
class holder {
  public:
    explicit holder(const std::wstring& arguments) {
        wchar_t own[MAX_PATH];
        GetModuleFileNameW(nullptr, own, MAX_PATH);
        const std::wstring program =
            (std::filesystem::path(own).parent_path() / L"fault_holder.exe").native();
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE its_output = nullptr;
        HANDLE its_input = nullptr;
        CreatePipe(&read_end_, &its_output, &inherit, 0);
        CreatePipe(&its_input, &write_end_, &inherit, 0);
        SetHandleInformation(read_end_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(write_end_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = its_input;
        startup.hStdOutput = its_output;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        std::wstring command = L"\"" + program + L"\" " + arguments;
        started_ = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                  nullptr, nullptr, &startup, &process_) != 0;
        CloseHandle(its_output);
        CloseHandle(its_input);
    }
    ~holder() {
        finish();
        CloseHandle(read_end_);
    }

    // True once the other program holds it.
    bool holds() {
        if (!started_) return false;
        char said[8] = {};
        DWORD got = 0;
        return ReadFile(read_end_, said, 4, &got, nullptr) && std::string(said, got) == "held";
    }
    // Tells the other program to let go (a file holder waits for that), and waits for it to end.
    void finish() {
        if (write_end_ != nullptr) CloseHandle(write_end_);
        write_end_ = nullptr;
        if (!started_) return;
        WaitForSingleObject(process_.hProcess, 20000);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
        started_ = false;
    }

    // Ends the other program at once, wherever it is, as a user's task manager does.
    void kill() {
        if (started_) TerminateProcess(process_.hProcess, 9);
        finish();
    }

  private:
    HANDLE read_end_ = nullptr;
    HANDLE write_end_ = nullptr;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

}  // namespace bidloom::testing
