#pragma once
// The operating-system services for the program's tests: a settable own path and date, a clipboard
// that can be held busy, settable answers to the questions of where the files go, files read from
// the real file system, and a pair of output files that records what was asked and fails where a
// test says so. How the real layers stage and replace the pair is tested on their own systems
// (platform/posix, platform/win32); here the pair is simply written once it is asked for.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/services.hpp"

namespace bidloom::platform::memory {

// The steps of writing the pair, at which a test makes the writing fail.
enum class pair_step {
    staging_first,     // the disk is full, say, before the first file's content is written
    staging_second,    // the same for the second
    replacing_first,   // the first file cannot take its place
    replacing_second,  // the second cannot; the first is put back
};

// A failure a test names: the step and the system's error number that it fails with.
struct pair_fault {
    pair_step at;
    int error_number;
};

// What the program asked of the output files, in order: a file staged with its bytes, or the
// pair replaced (`file` the first, `second` the second).
struct file_request {
    enum class kind { stage, replace_pair };
    kind what;
    std::filesystem::path file;
    std::string bytes;
    std::filesystem::path second;
};

class services final : public platform::services {
  public:
    // What own_path answers; empty when the system's query answered nothing.
    std::filesystem::path own_file;
    // own_path fails as a query that cannot be reached does.
    bool own_path_unreachable = false;
    platform::local_date date{2001, 7, 24};

    // While true, every attempt to fill the clipboard finds it held by another program.
    bool clipboard_busy = false;
    // When set, filling the clipboard fails with this error number, as a clipboard that cannot take
    // the text's memory does.
    std::optional<int> clipboard_failure;
    // The clipboard's text; nothing until the program fills it.
    std::optional<std::string> clipboard;

    // The answers to the questions of the rule for the output files' folder.
    // Whether the program is an installed copy, whatever folder it is in.
    bool installed = false;
    // While false, the system refuses to create files in the program's folder.
    bool program_folder_writable = true;
    // When set, the attempt to create a file in a folder fails with this error number, as it does
    // on a full disk.
    std::optional<int> create_failure;
    // The folders in which the program asked to create a file, in order.
    std::vector<std::filesystem::path::string_type> asked_to_create_in;
    // The user's own data folder for the program; none when empty, as for a user without a home
    // folder. Made (in the real file system) when the files first go there.
    std::filesystem::path data_folder;
    // When set, making a folder fails with this error number.
    std::optional<int> make_folder_failure;
    // The largest file that read_file reads, as the Linux program's.
    std::uintmax_t largest_file_bytes = std::uintmax_t{128} << 20;

    // The pair of output files. What was asked, in order; once replace_pair succeeds, both files
    // hold their bytes in the real file system.
    std::vector<file_request> file_requests;
    // When set, the writing of the pair fails at that step, once; the files stay as they were.
    std::optional<pair_fault> file_fault;

    std::filesystem::path own_path() override;
    std::string program_text(std::u16string_view text) override;
    std::string path_text(const std::filesystem::path& path) override;
    platform::local_date today() override { return date; }
    platform::clipboard_result put_on_clipboard(std::string_view text) override;
    std::string read_file(const std::filesystem::path& file) override;
    std::unique_ptr<platform::staged_file> stage_file(const std::filesystem::path& file,
                                                      std::string_view bytes) override;
    void replace_pair(platform::staged_file& first, platform::staged_file& second) override;
    bool is_installed_copy(const std::filesystem::path::string_type& program_folder) override;
    bool may_create_files_in(const std::filesystem::path::string_type& folder) override;
    std::filesystem::path user_data_folder() override;
    void make_folder(const std::filesystem::path& folder) override;

  private:
    // The fault's error number where it strikes at this step; it is spent when it does.
    std::optional<int> strike(pair_step step);
    // The staged files alive now: the next one staged is the first of a pair when there are none.
    int staged_alive_ = 0;
    friend struct staged_content;
};

}  // namespace bidloom::platform::memory
