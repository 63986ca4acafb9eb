/*
 * Turns the clock's time into a local date, throwing through fail when the system cannot.
 */
#include <cerrno>
#include <ctime>

#include "platform/posix/process.hpp"
#include "platform/posix/system_error.hpp"

namespace bidloom::platform::posix {

local_date today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || ::localtime_r(&now, &local) == nullptr) {
        fail(errno != 0 ? errno : EOVERFLOW);
    }
    // tm_mon counts from 0, so January's 0 becomes 1.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace bidloom::platform::posix
