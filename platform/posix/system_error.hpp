#pragma once
// A refusal by the system, as the program reports it: errno and the system's text for it.

#include <string>

namespace bidloom::platform::posix {

// The system's text for the error number in code page 932 (characters it cannot hold become "?").
std::string error_text(int number);

// Throws platform::failure with the number and its text.
[[noreturn]] void fail(int number);

}  // namespace bidloom::platform::posix
