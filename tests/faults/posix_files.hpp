#pragma once
// The services of the Linux program as far as they rest on POSIX calls: real files through
// platform/posix, with the program's own path, the data folder, the date and the clipboard held in
// memory.

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/codepage/codepage.hpp"
#include "platform/posix/files.hpp"
#include "platform/posix/system_error.hpp"
#include "platform/services.hpp"

namespace bidloom::testing {

class posix_files final : public platform::services {
  public:
    std::filesystem::path own_file;
    // The user's data folder for the program, where the files go when the program's folder may not
    // take them.
    std::filesystem::path data_folder;
    std::optional<std::string> clipboard;

    std::filesystem::path own_path() override { return own_file; }
    std::string program_text(std::u16string_view text) override {
        return platform::utf16_to_cp932(text);
    }
    std::string path_text(const std::filesystem::path& path) override {
        return platform::path_to_cp932(path);
    }
    platform::local_date today() override { return {2001, 7, 24}; }
    platform::clipboard_result put_on_clipboard(std::string_view text) override {
        clipboard = std::string(text);
        return platform::clipboard_result::placed;
    }
    std::string read_file(const std::filesystem::path& file) override {
        return platform::posix::read_file(file);
    }
    std::unique_ptr<platform::staged_file> stage_file(const std::filesystem::path& file,
                                                      std::string_view bytes) override {
        return platform::posix::stage_file(file, bytes);
    }
    void replace_pair(platform::staged_file& first, platform::staged_file& second) override {
        platform::posix::replace_pair(first, second);
    }
    bool is_installed_copy(const std::filesystem::path::string_type& program_folder) override {
        return platform::posix::is_installed_copy(program_folder);
    }
    bool may_create_files_in(const std::filesystem::path::string_type& folder) override {
        return platform::posix::may_create_files_in(folder);
    }
    std::filesystem::path user_data_folder() override {
        if (data_folder.empty()) platform::posix::fail(ENOENT);
        return data_folder;
    }
    void make_folder(const std::filesystem::path& folder) override {
        platform::posix::make_folder(folder);
    }
};

}  // namespace bidloom::testing
