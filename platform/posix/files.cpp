#include "platform/posix/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/failure.hpp"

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
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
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

void sync_folder_quietly(const std::filesystem::path& folder) {
    const descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

// Sixteen hexadecimal digits from the system's random source: names of the program's own that no
// person types and no two runs share.
std::string random_digits() {
    unsigned char bytes[8] = {};
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t more = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (more < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        got += static_cast<std::size_t>(more);
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string digits;
    for (const unsigned char byte : bytes) {
        digits += hex[byte >> 4];
        digits += hex[byte & 0xF];
    }
    return digits;
}

// A name in the folder for a file of the program's own: ".bidloom-" and sixteen random digits.
std::string own_name(const std::filesystem::path& folder) {
    return (folder / (".bidloom-" + random_digits())).native();
}

// Refusals of open(O_TMPFILE) that say the file system (or the kernel) has no anonymous files.
bool no_anonymous_files(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// What the system answers when a user may not create files in a folder.
bool is_refusal(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

}  // namespace

bool is_installed_copy(const std::filesystem::path::string_type& program_folder) {
    // The folders of programs that a package or the administrator installs for every user, and
    // those that hold a package's programs of its own.
    static constexpr std::string_view program_folders[] = {
        "/bin/",       "/sbin/",          "/usr/bin/",        "/usr/sbin/",
        "/usr/games/", "/usr/local/bin/", "/usr/local/sbin/", "/usr/local/games/"};
    static constexpr std::string_view package_folders[] = {
        "/usr/lib/", "/usr/lib64/", "/usr/libexec/", "/usr/local/lib/", "/usr/local/libexec/"};
    std::string folder = (std::filesystem::path(program_folder) / "").lexically_normal().native();
    if (folder.empty() || folder.front() != '/') return false;
    for (const std::string_view each : program_folders) {
        if (folder == each) return true;
    }
    for (const std::string_view each : package_folders) {
        if (folder.starts_with(each)) return true;
    }
    return false;
}

bool may_create_files_in(const std::filesystem::path::string_type& folder) {
    const std::filesystem::path where =
        folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
    // An anonymous file: it has no name, and is gone when it is closed.
    const descriptor anonymous(::open(where.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (anonymous.get() >= 0) return true;
    if (is_refusal(errno)) return false;
    if (!no_anonymous_files(errno)) fail(errno);
    // Where the file system has none, a file of the program's own name, made exclusively and
    // removed at once: nobody else's file can have that name.
    for (;;) {
        const std::string probe = own_name(where);
        const descriptor fd(
            ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() >= 0) {
            ::unlink(probe.c_str());
            return true;
        }
        if (errno == EEXIST) continue;
        if (is_refusal(errno)) return false;
        fail(errno);
    }
}

void make_folder(const std::filesystem::path& folder) {
    std::filesystem::path wanted = folder;
    if (!wanted.empty() && wanted.filename().empty()) wanted = wanted.parent_path();
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path at = wanted; !at.empty() && at != at.root_path();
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

std::string read_file(const std::filesystem::path& file) {
    // O_NONBLOCK: a FIFO opens at once, with or without a writer, and is refused below instead of
    // holding the program before its window works.
    descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) fail(errno);
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) fail(errno);
    if (S_ISDIR(status.st_mode)) fail(EISDIR);
    // A device, a FIFO or a socket: no text of a known length, and /dev/zero or a pipe would fill
    // the memory before the window could show anything.
    if (!S_ISREG(status.st_mode)) fail(EINVAL);
    if (static_cast<std::uintmax_t>(status.st_size) > largest_file_bytes) fail(EFBIG);
    if (::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0) fail(errno);
    std::string content;
    content.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        if (got == 0) break;
        // A file that grows while it is read is held to the same limit.
        if (content.size() + static_cast<std::size_t>(got) > largest_file_bytes) fail(EFBIG);
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

namespace {

platform::failure failure_of(int number) {
    return {number, error_text(number)};
}

// The name of a temporary file that replaces NAME: ".NAME." and the six characters of mkostemp.
std::string temporary_prefix(const std::filesystem::path& file) {
    return "." + file.filename().native() + ".";
}

bool is_temporary_name(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
    return std::all_of(
        name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        });
}

void lock(int fd, int how) {
    while (::flock(fd, how) != 0 && errno == EINTR) {
    }
}

// Removes what a killed run left: the temporary files of `prefix` in the folder whose lock can be
// taken. A running program holds the lock of each of its own from before the first byte until the
// file has taken its place or is gone, so none of those is touched. Nothing here is reported: the
// cleanup is no part of writing the new content, which reports its own failures.
void remove_leftovers(const std::filesystem::path& folder, const std::string& prefix) {
    struct closer {
        void operator()(DIR* listing) const { ::closedir(listing); }
    };
    const std::unique_ptr<DIR, closer> listing(::opendir(folder.c_str()));
    if (!listing) return;
    const int at = ::dirfd(listing.get());
    while (const dirent* entry = ::readdir(listing.get())) {
        if (!is_temporary_name(entry->d_name, prefix)) continue;
        const descriptor fd(
            ::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
        // Still the file that was locked, not one made under the same name meanwhile.
        struct stat named {};
        if (::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
            ::unlinkat(at, entry->d_name, 0);
        }
    }
}

class staged final : public staged_file {
  public:
    std::filesystem::path file;
    std::filesystem::path folder;
    std::string temporary;
    // Open and locked until the temporary file has taken the file's place or is removed.
    descriptor fd{-1};
    bool placed = false;

    // Removed while still locked: the descriptor closes after this body.
    ~staged() override {
        if (!placed && !temporary.empty()) ::unlink(temporary.c_str());
    }

    // A new file of the temporary files' kind, locked before it holds a byte.
    void create(const std::string& prefix) {
        for (;;) {
            std::string name = prefix + "XXXXXX";
            fd.reset(::mkostemp(name.data(), O_CLOEXEC));
            if (fd.get() < 0) fail(errno);
            temporary = name;
            // Without locks (a file system that has none) the file is written unlocked.
            lock(fd.get(), LOCK_EX);
            struct stat status {};
            if (::fstat(fd.get(), &status) != 0) fail(errno);
            if (status.st_nlink > 0) return;
            // Another run's cleanup took it for a leftover before the lock: the name is not ours
            // any more.
            temporary.clear();
        }
    }
};

// The old first file of a pair under a second name of the temporary files' kind, locked as they
// are, while the pair is replaced: what it is put back from. A hard link where the file system has
// them, so that the file stays where it is until its new content replaces it; elsewhere the old
// file is moved aside.
class old_first_file {
  public:
    explicit old_first_file(const staged& first) : file_(first.file) {
        struct stat status {};
        if (::lstat(file_.c_str(), &status) != 0) return;
        lock_.reset(
            ::open(file_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (lock_.get() >= 0) lock(lock_.get(), LOCK_EX | LOCK_NB);
        const std::string prefix = (first.folder / temporary_prefix(file_)).native();
        for (int attempt = 0; attempt < 100; ++attempt) {
            // A fresh name, made by mkostemp and given back at once.
            std::string name = prefix + "XXXXXX";
            descriptor placeholder(::mkostemp(name.data(), O_CLOEXEC));
            if (placeholder.get() < 0) fail(errno);
            ::unlink(name.c_str());
            if (::link(file_.c_str(), name.c_str()) == 0) {
                name_ = name;
                return;
            }
            if (errno == EEXIST) continue;
            if (::rename(file_.c_str(), name.c_str()) != 0) fail(errno);
            name_ = name;
            moved_aside_ = true;
            return;
        }
        fail(EEXIST);
    }
    old_first_file(const old_first_file&) = delete;
    old_first_file& operator=(const old_first_file&) = delete;
    ~old_first_file() {
        if (!settled_) put_back();
    }

    void first_placed() { first_placed_ = true; }

    // The old file in its place again; where there was none, no file.
    void put_back() {
        settled_ = true;
        if (name_.empty()) {
            if (first_placed_) ::unlink(file_.c_str());
        } else if (first_placed_ || moved_aside_) {
            if (::rename(name_.c_str(), file_.c_str()) != 0) return;  // the old one stays aside
        } else {
            ::unlink(name_.c_str());
        }
    }
    // Both new files are in place: the old one goes.
    void discard() {
        settled_ = true;
        if (!name_.empty()) ::unlink(name_.c_str());
    }

  private:
    std::filesystem::path file_;
    std::string name_;
    descriptor lock_{-1};
    bool moved_aside_ = false;
    bool first_placed_ = false;
    bool settled_ = false;
};

}  // namespace

std::unique_ptr<staged_file> stage_file(const std::filesystem::path& file, std::string_view bytes) {
    // rename() would replace a read-only file as readily as any other; the program's contract is
    // that such a file stays and the refusal is reported.
    // access() grants root everything, so a file without any write permission counts as read-only
    // for every user.
    if (::access(file.c_str(), W_OK) != 0 && errno != ENOENT) fail(errno);
    struct stat status {};
    const bool found = ::stat(file.c_str(), &status) == 0;
    // What rename() would answer only once the new content was written.
    if (found && S_ISDIR(status.st_mode)) fail(EISDIR);
    const bool replaces_a_file = found && S_ISREG(status.st_mode);
    if (replaces_a_file && (status.st_mode & 0222) == 0) fail(EACCES);
    // The new content keeps the old file's permissions: a private file stays private.
    const mode_t mode = replaces_a_file ? (status.st_mode & 0777) : new_file_mode();

    auto result = std::make_unique<staged>();
    result->file = file;
    result->folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const std::string prefix = temporary_prefix(file);
    remove_leftovers(result->folder, prefix);
    result->create((result->folder / prefix).native());
    if (::fchmod(result->fd.get(), mode) != 0) fail(errno);
    write_all(result->fd.get(), bytes);
    if (::fsync(result->fd.get()) != 0) fail(errno);
    return result;
}

void replace_pair(staged_file& first_file, staged_file& second_file) {
    auto& first = static_cast<staged&>(first_file);
    auto& second = static_cast<staged&>(second_file);
    std::optional<old_first_file> old;
    try {
        old.emplace(first);
    } catch (const failure& cause) {
        throw pair_failure(cause, false);
    }
    // Both contents are on the disk and the old first file has its second name: between the two
    // renames below nothing is written, allocated or waited for, which is as close as two renames
    // come to one step (no file system renames two names at once).
    if (::rename(first.temporary.c_str(), first.file.c_str()) != 0) {
        throw pair_failure(failure_of(errno), false);
    }
    first.placed = true;
    old->first_placed();
    if (::rename(second.temporary.c_str(), second.file.c_str()) != 0) {
        const int error = errno;
        old->put_back();
        throw pair_failure(failure_of(error), true);
    }
    second.placed = true;
    old->discard();
    // Both files are in place; a folder that cannot be synced could not be mended by any later
    // step, so it is not reported as a failure of the pair.
    sync_folder_quietly(first.folder);
    if (second.folder != first.folder) sync_folder_quietly(second.folder);
}

void replace_file(const std::filesystem::path& file, std::string_view bytes) {
    const std::unique_ptr<staged_file> new_content = stage_file(file, bytes);
    auto& only = static_cast<staged&>(*new_content);
    if (::rename(only.temporary.c_str(), file.c_str()) != 0) fail(errno);
    only.placed = true;
    sync_folder(only.folder);
}

}  // namespace bidloom::platform::posix
