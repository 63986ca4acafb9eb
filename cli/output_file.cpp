#include "cli/output_file.hpp"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace bidloom::cli {

namespace {

// Sixteen hexadecimal digits drawn at random, from one generator for the whole run.
std::string random_digits() {
    static std::atomic<std::uint64_t> state = [] {
        std::random_device random;
        return std::uint64_t{random()} << 32 | random();
    }();
    // splitmix64 over a counter: every call of the run gets digits of its own.
    std::uint64_t z = state.fetch_add(0x9E3779B97F4A7C15ULL) + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(z));
    return digits;
}

// A name beside the target that no person types: its name behind a dot, and random digits.
std::string temporary_name(const std::string& target) {
    const std::filesystem::path path(target);
    std::string name(1, '.');
    name.append(path.filename().string());
    name.append(1, '.');
    name.append(random_digits());
    return (path.parent_path() / name).string();
}

std::string reason_of(int error) {
    return std::strerror(error);
}

#ifdef _WIN32
int create_new(const std::string& name) {
    return _open(name.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
}
void close_file(int fd) {
    _close(fd);
}
#else
int create_new(const std::string& name) {
    return ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
}
void close_file(int fd) {
    ::close(fd);
}

// The permissions that a new file gets: 0666 less the umask, read once.
mode_t new_file_mode() {
    static const mode_t mode = [] {
        const mode_t mask = ::umask(022);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

// A file that is replaced keeps its permissions (those of the file that a link names); whether
// the target is a regular file of its own, not a link.
bool keep_permissions(int fd, const std::string& target) {
    struct stat old {};
    if (::lstat(target.c_str(), &old) != 0) return false;
    const bool regular = S_ISREG(old.st_mode);
    if (S_ISLNK(old.st_mode) && ::stat(target.c_str(), &old) != 0) return false;
    if (!S_ISREG(old.st_mode)) return false;
    const auto mode = static_cast<mode_t>(old.st_mode & 07777);
    if (mode != new_file_mode()) ::fchmod(fd, mode);
    return regular;
}
#endif

}  // namespace

void replacement_file::read_umask() {
#ifndef _WIN32
    new_file_mode();
#endif
}

replacement_file::replacement_file(std::string target) : target_(std::move(target)) {
#if defined(O_TMPFILE)
    // A file without a name until it is complete: a converter that is killed leaves nothing.
    const std::filesystem::path folder = std::filesystem::path(target_).parent_path();
    const std::string where = folder.empty() ? std::string(".") : folder.string();
    fd_ = ::open(where.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
        replaces_file_ = keep_permissions(fd_, target_);
        return;
    }
#endif
    for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
        temporary_ = temporary_name(target_);
        fd_ = create_new(temporary_);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        const int error = errno;
        temporary_.clear();
        throw output_failure{reason_of(error)};
    }
#ifndef _WIN32
    replaces_file_ = keep_permissions(fd_, target_);
#endif
}

replacement_file::~replacement_file() {
    if (fd_ >= 0) close_file(fd_);
    if (!temporary_.empty()) std::remove(temporary_.c_str());
}

void replacement_file::put_in_place() {
#if defined(O_TMPFILE)
    if (temporary_.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        // Where there is no file of the name yet, the link puts the file in place at once.
        if (!replaces_file_) {
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                close_file(fd_);
                fd_ = -1;
                return;
            }
            if (errno != EEXIST) throw output_failure{reason_of(errno)};
        }
        // A link replaces no name: the file gets a name of its own, which replaces the target.
        for (int attempt = 0; attempt < 8 && temporary_.empty(); ++attempt) {
            const std::string name = temporary_name(target_);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                temporary_ = name;
            } else if (errno != EEXIST) {
                throw output_failure{reason_of(errno)};
            }
        }
        if (temporary_.empty()) throw output_failure{reason_of(EEXIST)};
    }
#endif
    close_file(fd_);
    fd_ = -1;
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    // A file that replaces another by its name makes ext4 write it to the disk then and there
    // (auto_da_alloc, for editors that do not flush): the two names are exchanged instead, as
    // much at once, and the old file, under the temporary name, is removed. Only a regular file
    // is exchanged (a folder would take the temporary name); where the system exchanges none, or
    // the file was removed meanwhile, the file is renamed.
    if (replaces_file_ && ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(),
                                      RENAME_EXCHANGE) == 0) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
        return;
    }
#endif
    std::error_code failed;
    std::filesystem::rename(temporary_, target_, failed);
    if (failed) throw output_failure{failed.message()};
    temporary_.clear();
}

}  // namespace bidloom::cli
