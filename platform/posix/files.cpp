#include "platform/posix/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace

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
    if (::stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        (status.st_mode & 0222) == 0) {
        fail(EACCES);
    }

    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::string temporary = (folder / ("." + file.filename().native())).native() + ".XXXXXX";
    descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) fail(errno);
    try {
        if (::fchmod(fd.get(), new_file_mode()) != 0) fail(errno);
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
