/*
 * Answers the program's requests from fields that a test sets, while file contents go through C
 * streams on the real file system. Output takes two stages: stage_file keeps a name and its bytes
 * in memory, then replace_pair writes both files. The number of staged objects alive tells the
 * first of a pair from the second, and strike decides whether a preset fault ends the current
 * step.
 */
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
    // The result of fclose is dropped, so replace_pair flushes while a write error can still be
    // reported. unique_ptr skips the deleter for a null pointer.
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_pointer = std::unique_ptr<std::FILE, file_closer>;

// errno is cleared first so that a number left by an earlier call cannot pass for the reason of
// this failure. Opening for writing empties an existing file.
file_pointer open(const std::filesystem::path& file, bool for_writing) {
    errno = 0;
#ifdef _WIN32
    return file_pointer(_wfopen(file.c_str(), for_writing ? L"wb" : L"rb"));
#else
    return file_pointer(std::fopen(file.c_str(), for_writing ? "wb" : "rb"));
#endif
}

// Call it before anything else can change errno; a failure that set no number becomes EIO.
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
    // On Linux a directory can be opened for reading, so a successful open does not settle the
    // kind of file.
    if (!std::filesystem::is_regular_file(file, error)) {
        errno = std::filesystem::is_directory(file, error) ? EISDIR : EINVAL;
        fail_with_errno();
    }
    // The limit itself is allowed: at the default, 134217728 bytes are read and one more is
    // refused. A failed size query returns the largest uintmax_t, so it too ends as EFBIG there.
    if (std::filesystem::file_size(file, error) > largest_file_bytes) {
        errno = EFBIG;
        fail_with_errno();
    }
    std::string bytes;
    char buffer[4096];
    std::size_t count;
    // A file of 5000 bytes comes as 4096, then 904, then 0. A count of 0 means the end or an
    // error, which ferror tells apart.
    while ((count = std::fread(buffer, 1, sizeof buffer, input.get())) > 0)
        bytes.append(buffer, count);
    if (std::ferror(input.get())) fail_with_errno();
    return bytes;
}

namespace {

[[noreturn]] void fail_with_number(int number) {
    throw platform::failure(number, std::generic_category().message(number));
}

}  // namespace

// A file's new content as the program asked for it, held until the pair is written.
struct staged_content final : platform::staged_file {
    // The count rises only after the copies are made, so a copy that throws leaves it unchanged.
    // The services object must outlive the staged file.
    staged_content(services& owner, std::filesystem::path name, std::string_view content)
        : system(owner), file(std::move(name)), bytes(content) {
        ++system.staged_alive_;
    }
    ~staged_content() override { --system.staged_alive_; }
    staged_content(const staged_content&) = delete;
    staged_content& operator=(const staged_content&) = delete;

    services& system;
    std::filesystem::path file;
    std::string bytes;
};

// The number is copied out before reset destroys the fault; a retry of the same step then passes.
std::optional<int> services::strike(pair_step step) {
    if (!file_fault || file_fault->at != step) return std::nullopt;
    const int number = file_fault->error_number;
    file_fault.reset();
    return number;
}

std::unique_ptr<platform::staged_file> services::stage_file(const std::filesystem::path& file,
                                                            std::string_view bytes) {
    file_requests.push_back({file_request::kind::stage, file, std::string(bytes), {}});
    // The first staged file must still be alive here, or the second one counts as staging_first
    // again.
    const pair_step step =
        staged_alive_ == 0 ? pair_step::staging_first : pair_step::staging_second;
    if (const std::optional<int> number = strike(step)) fail_with_number(*number);
    return std::make_unique<staged_content>(*this, file, bytes);
}

void services::replace_pair(platform::staged_file& first_file, platform::staged_file& second_file) {
    auto& first = static_cast<staged_content&>(first_file);
    auto& second = static_cast<staged_content&>(second_file);
    file_requests.push_back({file_request::kind::replace_pair, first.file, {}, second.file});
    // Both steps are checked before either file is opened, so a preset fault cannot leave one file
    // replaced.
    for (const pair_step step : {pair_step::replacing_first, pair_step::replacing_second}) {
        if (const std::optional<int> number = strike(step)) {
            throw platform::pair_failure(
                platform::failure(*number, std::generic_category().message(*number)),
                step == pair_step::replacing_second);
        }
    }
    for (const staged_content* each : {&first, &second}) {
        file_pointer output = open(each->file, true);
        // Empty content passes, since 0 bytes written equals a size of 0, and leaves an empty
        // file.
        if (!output ||
            std::fwrite(each->bytes.data(), 1, each->bytes.size(), output.get()) !=
                each->bytes.size() ||
            std::fflush(output.get()) != 0) {
            const int number = errno != 0 ? errno : EIO;
            throw platform::pair_failure(
                platform::failure(number, std::generic_category().message(number)),
                each == &second);
        }
    }
}

bool services::is_installed_copy(const std::filesystem::path::string_type&) {
    return installed;
}

// A refusal is the answer false, while create_failure throws; the folder is recorded either way.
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
