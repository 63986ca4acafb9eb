/*
 * Resolves the link /proc/self/exe with realpath, whose allocated result the unique_ptr frees; a
 * failure gives an empty path.
 */
#include "platform/posix/process.hpp"

#include <climits>
#include <cstdlib>
#include <memory>

namespace bidloom::platform::posix {

std::filesystem::path own_path() {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath("/proc/self/exe", nullptr),
                                                     &std::free);
    if (!real) return {};
    return std::filesystem::path(real.get());
}

}  // namespace bidloom::platform::posix
