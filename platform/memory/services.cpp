#include "platform/memory/services.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "platform/codepage.hpp"
#include "platform/failure.hpp"

namespace bidloom::platform::memory {
namespace {

struct file_closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_pointer = std::unique_ptr<std::FILE, file_closer>;

file_pointer open(const std::filesystem::path& file, bool for_writing) {
    errno = 0;
#ifdef _WIN32
    return file_pointer(_wfopen(file.c_str(), for_writing ? L"wb" : L"rb"));
#else
    return file_pointer(std::fopen(file.c_str(), for_writing ? "wb" : "rb"));
#endif
}

[[noreturn]] void fail_with_errno() {
    const int number = errno != 0 ? errno : EIO;
    throw platform::failure(number, std::generic_category().message(number));
}

}  // namespace

std::string services::program_text(std::u16string_view text) {
    return platform::utf16_to_cp932(text);
}

std::string services::path_text(const std::filesystem::path& path) {
    return platform::path_to_cp932(path);
}

std::filesystem::path services::own_path() {
    if (own_path_unreachable) throw platform::failure(platform::error::invalid_argument, "");
    return own_file;
}

platform::clipboard_result services::put_on_clipboard(std::string_view text) {
    if (clipboard_failure) throw platform::failure(*clipboard_failure, "");
    if (clipboard_busy) return platform::clipboard_result::busy;
    clipboard = std::string(text);
    return platform::clipboard_result::placed;
}

std::string services::read_file(const std::filesystem::path& file) {
    file_pointer input = open(file, false);
    if (!input) fail_with_errno();
    std::string bytes;
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, input.get())) > 0)
        bytes.append(buffer, count);
    if (std::ferror(input.get())) fail_with_errno();
    return bytes;
}

void services::replace_file(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::path temporary = file;
    temporary += ".new";
    {
        file_pointer output = open(temporary, true);
        if (!output) fail_with_errno();
        const bool written =
            std::fwrite(bytes.data(), 1, bytes.size(), output.get()) == bytes.size();
        if (!written || std::fflush(output.get()) != 0) {
            const int number = errno != 0 ? errno : EIO;
            output.reset();
            std::filesystem::remove(temporary);
            throw platform::failure(number, std::generic_category().message(number));
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    if (error) {
        std::filesystem::remove(temporary);
        throw platform::failure(error.value(), error.message());
    }
}

std::filesystem::path::string_type services::output_folder(
    const std::filesystem::path::string_type& program_folder) {
    if (output_folder_failure) {
        throw platform::failure(*output_folder_failure,
                                std::generic_category().message(*output_folder_failure));
    }
    if (program_folder_writable) return program_folder;
    std::error_code error;
    std::filesystem::create_directories(data_folder, error);
    if (error) throw platform::failure(error.value(), error.message());
    return (data_folder / "").native();
}

}  // namespace bidloom::platform::memory
