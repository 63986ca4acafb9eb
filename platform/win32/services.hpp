/*
 * Declares the Windows side of the service interface, so that callers can work through
 * platform::services without seeing window handles. What the object holds is hidden behind state_,
 * which keeps windows.h out of this header.
 */
#pragma once
// The operating-system services of bidloom.exe: own path, local date, clipboard and files.

#include <memory>

#include "platform/services.hpp"

namespace bidloom::platform::win32 {

class services final : public platform::services {
  public:
    services();
    ~services() override;
    // The object owns a window that its destructor destroys; a copy would destroy it a second
    // time.
    services(const services&) = delete;
    services& operator=(const services&) = delete;

    std::filesystem::path own_path() override;
    std::string program_text(std::u16string_view text) override;
    std::string path_text(const std::filesystem::path& path) override;
    local_date today() override;
    clipboard_result put_on_clipboard(std::string_view text) override;
    std::string read_file(const std::filesystem::path& file) override;
    std::unique_ptr<staged_file> stage_file(const std::filesystem::path& file,
                                            std::string_view bytes) override;
    void replace_pair(staged_file& first, staged_file& second) override;
    bool is_installed_copy(const std::filesystem::path::string_type& program_folder) override;
    bool may_create_files_in(const std::filesystem::path::string_type& folder) override;
    std::filesystem::path user_data_folder() override;
    void make_folder(const std::filesystem::path& folder) override;

  private:
    // Incomplete here, so the destructor has to be defined where state is complete for unique_ptr
    // to delete it.
    struct state;
    std::unique_ptr<state> state_;
};

}  // namespace bidloom::platform::win32
