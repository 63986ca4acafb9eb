#include "platform/win32/module_path.hpp"

#include <algorithm>

namespace bidloom::platform::win32 {
namespace {

// Paths of up to 32,767 characters exist on Windows; past that the query cannot be right.
constexpr DWORD longest_path = 32768;

}  // namespace

std::wstring module_path(module_file_name_function query) {
    std::wstring path;
    for (DWORD size = MAX_PATH;; size = std::min(size * 2, longest_path)) {
        path.assign(size, L'\0');
        // A path cut to the buffer comes back with the buffer's full size.
        const DWORD length = query(nullptr, path.data(), size);
        if (length > 0 && length < size) {
            path.resize(length);
            return path;
        }
        if (length == 0 || size == longest_path) return {};
    }
}

}  // namespace bidloom::platform::win32
