/*
 * Turns a C runtime descriptor into the volume serial number and file index of its disk file; the
 * handle still belongs to the descriptor and is not closed.
 */
#include "platform/win32/file_identity/file_identity.hpp"

#include <io.h>
#include <windows.h>

namespace bidloom::platform::win32 {

std::optional<file_identity> identity_of(int descriptor) {
    const intptr_t handle = _get_osfhandle(descriptor);
    if (handle == -1) return std::nullopt;
    const auto file = reinterpret_cast<HANDLE>(handle);
    if (GetFileType(file) != FILE_TYPE_DISK) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information)) return std::nullopt;
    // The index comes in two 32-bit halves: high 1 and low 5 give 4294967301.
    return file_identity{
        information.dwVolumeSerialNumber,
        std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
}

}  // namespace bidloom::platform::win32
