#pragma once
// Where the running program's file is, and the local date.

#include <filesystem>

#include "platform/services.hpp"

namespace bidloom::platform::posix {

// The real path of the running program's file (symbolic links resolved); empty when the system
// cannot tell (no /proc).
std::filesystem::path own_path();

// Today on the local calendar (the time zone of the process).
local_date today();

}  // namespace bidloom::platform::posix
