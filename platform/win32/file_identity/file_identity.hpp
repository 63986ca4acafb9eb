#pragma once
// Which file a C runtime descriptor is open on, where the runtime does not say (its st_ino is
// always 0 on Windows): the volume and the file's index on it, for the converter.

#include <cstdint>
#include <optional>

namespace bidloom::platform::win32 {

struct file_identity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const file_identity&) const = default;
};

// Nothing for a descriptor that is no file on a disk (a console, a pipe, NUL) or not open.
std::optional<file_identity> identity_of(int descriptor);

}  // namespace bidloom::platform::win32
