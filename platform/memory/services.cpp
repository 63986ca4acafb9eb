#include "platform/memory/services.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "platform/codepage/codepage.hpp"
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
    // What the real layers refuse before reading: anything but a regular file, and one too large.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        errno = std::filesystem::is_directory(file, error) ? EISDIR : EINVAL;
        fail_with_errno();
    }
    if (std::filesystem::file_size(file, error) > largest_file_bytes) {
        errno = EFBIG;
        fail_with_errno();
    }
    std::string bytes;
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, input.get())) > 0)
        bytes.append(buffer, count);
    if (std::ferror(input.get())) fail_with_errno();
    return bytes;
}

namespace {

struct staged final : platform::staged_file {
    std::filesystem::path file;
    std::filesystem::path temporary;
    bool placed = false;
    ~staged() override {
        std::error_code ignored;
        if (!placed) std::filesystem::remove(temporary, ignored);
    }
};

[[noreturn]] void fail_with(const std::error_code& error, bool second) {
    throw platform::pair_failure(platform::failure(error.value(), error.message()), second);
}

}  // namespace

std::unique_ptr<platform::staged_file> services::stage_file(const std::filesystem::path& file,
                                                            std::string_view bytes) {
    // No file takes a folder's place.
    std::error_code ignored;
    if (std::filesystem::is_directory(file, ignored)) {
        errno = EISDIR;
        fail_with_errno();
    }
    auto result = std::make_unique<staged>();
    result->file = file;
    result->temporary = file;
    result->temporary += ".new";
    file_pointer output = open(result->temporary, true);
    if (!output) fail_with_errno();
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), output.get()) == bytes.size();
    if (!written || std::fflush(output.get()) != 0) fail_with_errno();
    return result;
}

void services::replace_pair(platform::staged_file& first_file, platform::staged_file& second_file) {
    auto& first = static_cast<staged&>(first_file);
    auto& second = static_cast<staged&>(second_file);
    std::filesystem::path old = first.file;
    old += ".old";
    std::error_code error;
    const bool first_existed = std::filesystem::exists(first.file, error);
    if (first_existed) {
        std::filesystem::rename(first.file, old, error);
        if (error) fail_with(error, false);
    }
    std::filesystem::rename(first.temporary, first.file, error);
    if (error) {
        std::error_code ignored;
        if (first_existed) std::filesystem::rename(old, first.file, ignored);
        fail_with(error, false);
    }
    first.placed = true;
    std::filesystem::rename(second.temporary, second.file, error);
    if (error) {
        std::error_code ignored;
        if (first_existed) {
            std::filesystem::rename(old, first.file, ignored);
        } else {
            std::filesystem::remove(first.file, ignored);
        }
        fail_with(error, true);
    }
    second.placed = true;
    if (first_existed) std::filesystem::remove(old, error);
}

namespace {

[[noreturn]] void fail_with_number(int number) {
    throw platform::failure(number, std::generic_category().message(number));
}

}  // namespace

bool services::is_installed_copy(const std::filesystem::path::string_type&) {
    return installed;
}

bool services::may_create_files_in(const std::filesystem::path::string_type& folder) {
    asked_to_create_in.push_back(folder);
    if (create_failure) fail_with_number(*create_failure);
    return program_folder_writable;
}

std::filesystem::path services::user_data_folder() {
    if (data_folder.empty()) fail_with_number(ENOENT);
    return data_folder;
}

void services::make_folder(const std::filesystem::path& folder) {
    if (make_folder_failure) fail_with_number(*make_folder_failure);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) fail_with_number(error.value());
}

}  // namespace bidloom::platform::memory
