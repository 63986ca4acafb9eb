#pragma once
// How a platform operation reports that it failed.

#include <stdexcept>
#include <string>
#include <utility>

namespace bidloom::platform {

// Error numbers of the program's own operations. A refusal by the system carries the system's own
// number instead (errno on Linux, GetLastError on Windows).
namespace error {
inline constexpr int invalid_argument = 5;
inline constexpr int number_too_large = 6;
inline constexpr int out_of_memory = 7;
inline constexpr int bad_file_number = 50;
inline constexpr int bad_file_mode = 51;
inline constexpr int file_in_use = 52;
inline constexpr int bad_file_name = 55;
inline constexpr int no_such_window = 1000;
inline constexpr int wrong_kind_of_control = 1002;
inline constexpr int no_such_control = 1013;
}  // namespace error

// Thrown by every operation of the window layer and the services that fails.
// `explanation` is the system's text for the number in code page 932, empty where it has none.
struct failure : std::runtime_error {
    failure(int number, std::string text)
        : std::runtime_error("platform failure"),
          error_number(number),
          explanation(std::move(text)) {}
    int error_number;
    std::string explanation;
};

// How replacing two files as a pair fails: the failure and the file of the two that it concerns.
struct pair_failure : failure {
    pair_failure(failure cause, bool of_second) : failure(std::move(cause)), second(of_second) {}
    bool second;
};

}  // namespace bidloom::platform
