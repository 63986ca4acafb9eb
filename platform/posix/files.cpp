#include "platform/posix/files.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/posix/system_error.hpp"

namespace bidloom::platform::posix {
namespace {

// Closes the descriptor when it goes out of scope; errors of that close are not reported, the
// callers that care close it themselves.
class descriptor {
  public:
    explicit descriptor(int fd) : fd_(fd) {}
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    ~descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

void write_all(int fd, std::string_view bytes) {
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        at += written;
        left -= static_cast<std::size_t>(written);
    }
}

// The mode a newly created file gets: what open(O_CREAT, 0666) would give under the umask.
mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void sync_folder(const std::filesystem::path& folder) {
    descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) fail(errno);
    if (::fsync(fd.get()) != 0 && errno != EINVAL) fail(errno);
}

// Whether a file may be created in the folder: a new file of the program's own, made exclusively
// and removed at once, answers it.
bool may_create_files_in(const std::string& folder) {
    std::string probe = folder + ".bdl_probe.XXXXXX";
    descriptor fd(::mkostemp(probe.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == EACCES || errno == EPERM || errno == EROFS) return false;
        fail(errno);
    }
    ::unlink(probe.c_str());
    return true;
}

// Makes the folder and those above it that are missing.
void make_folders(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path at = folder; !at.empty() && at != at.root_path();
         at = at.parent_path()) {
        struct stat status {};
        if (::stat(at.c_str(), &status) == 0) break;
        if (errno != ENOENT) fail(errno);
        missing.push_back(at);
    }
    for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
        if (::mkdir(at->c_str(), 0700) != 0 && errno != EEXIST) fail(errno);
    }
}

}  // namespace

std::filesystem::path user_data_folder() {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home != nullptr && data_home[0] == '/') {
        return std::filesystem::path(data_home) / "bidloom" / "";
    }
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable != nullptr && variable[0] == '/') {
        home = variable;
    } else {
        std::vector<char> buffer(16384);
        struct passwd entry {};
        struct passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
            found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
            home = found->pw_dir;
        }
    }
    if (home.empty()) return {};
    return std::filesystem::path(home) / ".local" / "share" / "bidloom" / "";
}

std::filesystem::path::string_type output_folder(
    const std::filesystem::path::string_type& program_folder,
    const std::filesystem::path& data_folder) {
    if (may_create_files_in(program_folder.empty() ? std::string("./") : program_folder)) {
        return program_folder;
    }
    if (data_folder.empty()) fail(ENOENT);
    make_folders(data_folder.native().back() == '/' ? data_folder.parent_path() : data_folder);
    std::string folder = data_folder.native();
    if (folder.back() != '/') folder += '/';
    return folder;
}

std::string read_file(const std::filesystem::path& file) {
    descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) fail(errno);
    std::string content;
    struct stat status {};
    if (::fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode)) {
        content.reserve(static_cast<std::size_t>(status.st_size));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

void replace_file(const std::filesystem::path& file, std::string_view bytes) {
    // rename() would replace a read-only file as readily as any other; the program's contract is
    // that such a file stays and the refusal is reported.
    // access() grants root everything, so a file without any write permission counts as read-only
    // for every user.
    if (::access(file.c_str(), W_OK) != 0 && errno != ENOENT) fail(errno);
    struct stat status {};
    const bool replaces_a_file = ::stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode);
    if (replaces_a_file && (status.st_mode & 0222) == 0) fail(EACCES);
    // The new content keeps the old file's permissions: a private file stays private.
    const mode_t mode = replaces_a_file ? (status.st_mode & 0777) : new_file_mode();

    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::string temporary = (folder / ("." + file.filename().native())).native() + ".XXXXXX";
    descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) fail(errno);
    try {
        if (::fchmod(fd.get(), mode) != 0) fail(errno);
        write_all(fd.get(), bytes);
        if (::fsync(fd.get()) != 0) fail(errno);
        if (::close(fd.release()) != 0) fail(errno);
        if (::rename(temporary.c_str(), file.c_str()) != 0) fail(errno);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    sync_folder(folder);
}

}  // namespace bidloom::platform::posix
