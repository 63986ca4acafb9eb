#include "platform/posix/files.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <utility>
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
    if (ways_to_try().anonymous_files) {
        // An anonymous file: it has no name, and is gone when it is closed.
        const descriptor anonymous(::open(where.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (anonymous.get() >= 0) return true;
        if (is_refusal(errno)) return false;
        if (!no_anonymous_files(errno)) fail(errno);
    }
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

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the file of the program's own name only while that name is still the file the program
// made (`identity`); nothing of anyone else's is removed by its name.
void remove_own(const std::string& name, const struct stat& identity) {
    struct stat named {};
    if (::lstat(name.c_str(), &named) == 0 && same_file(named, identity)) ::unlink(name.c_str());
}

// The file that writing to `file` reaches: `file` itself, or the end of its chain of symbolic
// links, which need not exist yet (a dangling link names the file to create). Throws ELOOP for a
// chain of more than 40 links, as the system does.
std::filesystem::path link_target(const std::filesystem::path& file) {
    std::filesystem::path at = file;
    for (int links = 0; links <= 40; ++links) {
        struct stat status {};
        if (::lstat(at.c_str(), &status) != 0) {
            if (errno == ENOENT) return at;
            fail(errno);
        }
        if (!S_ISLNK(status.st_mode)) return at;
        std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
        for (;;) {
            const ssize_t length = ::readlink(at.c_str(), target.data(), target.size());
            if (length < 0) fail(errno);
            if (static_cast<std::size_t>(length) < target.size()) {
                target.resize(static_cast<std::size_t>(length));
                break;
            }
            target.resize(target.size() * 2);
        }
        const std::filesystem::path next(target);
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    fail(ELOOP);
}

// The extended attributes of a file (its access control list among them), names and values; none
// where the file system keeps none.
using attributes = std::vector<std::pair<std::string, std::string>>;

attributes attributes_of(const std::filesystem::path& file) {
    attributes found;
    std::string names;
    for (;;) {
        const ssize_t size = ::listxattr(file.c_str(), nullptr, 0);
        if (size <= 0) return found;
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::listxattr(file.c_str(), names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) return found;
    }
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.c_str() + at);
        at += name.size() + 1;
        const ssize_t size = ::getxattr(file.c_str(), name.c_str(), nullptr, 0);
        if (size < 0) continue;
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::getxattr(file.c_str(), name.c_str(), value.data(), value.size());
        if (got < 0) continue;
        value.resize(static_cast<std::size_t>(got));
        found.emplace_back(name, std::move(value));
    }
    return found;
}

// What a replacement keeps of the file it replaces: its owner, its permissions and its extended
// attributes (the access control list among them).
struct kept_from_old {
    uid_t owner;
    gid_t group;
    mode_t mode;
    attributes extended;
};

class staged final : public staged_file {
  public:
    // The file whose place the new content takes, and its folder.
    std::filesystem::path target;
    std::filesystem::path folder;
    // The new content, open until it has taken its place or is gone.
    descriptor fd{-1};
    struct stat identity {};
    // The new content's name in the folder, of the program's own kind; empty while it is anonymous.
    std::string name;
    bool placed = false;

    // An anonymous file is gone with its descriptor; a named one is removed while it is still the
    // program's own.
    ~staged() override {
        if (!placed && !name.empty()) remove_own(name, identity);
    }

    // The new content, written and synced: an anonymous file where the file system has them,
    // otherwise a file of the program's own name. It takes what the old file had (where there is
    // one and the system lets this user give it), else a new file's mode.
    void create(const std::optional<kept_from_old>& old, std::string_view bytes) {
        if (ways_to_try().anonymous_files) {
            fd.reset(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
            if (fd.get() < 0 && !no_anonymous_files(errno)) fail(errno);
        }
        while (fd.get() < 0) {
            std::string candidate = own_name(folder);
            fd.reset(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            0600));
            if (fd.get() >= 0) {
                name = std::move(candidate);
            } else if (errno != EEXIST) {
                fail(errno);
            }
        }
        if (::fstat(fd.get(), &identity) != 0) fail(errno);
        if (old) {
            // Root replacing a user's file, or a user whose new files get another group: the file
            // stays its owner's. Only root may give a file away, so a refusal leaves it this
            // user's.
            if ((old->owner != identity.st_uid || old->group != identity.st_gid) &&
                ::fchown(fd.get(), old->owner, old->group) != 0 && errno != EPERM) {
                fail(errno);
            }
            // After the owner, whose change clears the set-ID bits.
            if (::fchmod(fd.get(), old->mode) != 0) fail(errno);
            // Attributes that this user may not set (another's security label, say) are left.
            for (const auto& [attribute, value] : old->extended)
                ::fsetxattr(fd.get(), attribute.c_str(), value.data(), value.size(), 0);
        } else if (::fchmod(fd.get(), new_file_mode()) != 0) {
            fail(errno);
        }
        write_all(fd.get(), bytes);
        if (::fsync(fd.get()) != 0) fail(errno);
    }

    // An anonymous content gets a name of the program's own, from which it is renamed into its
    // place: no file system puts an anonymous file in place of another in one step.
    void give_name() {
        if (!name.empty()) return;
        const std::string by_descriptor = "/proc/self/fd/" + std::to_string(fd.get());
        for (;;) {
            std::string candidate = own_name(folder);
            if (::linkat(AT_FDCWD, by_descriptor.c_str(), AT_FDCWD, candidate.c_str(),
                         AT_SYMLINK_FOLLOW) == 0 ||
                // Without /proc; this way takes CAP_DAC_READ_SEARCH on older kernels.
                (errno == ENOENT &&
                 ::linkat(fd.get(), "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH) == 0)) {
                name = std::move(candidate);
                return;
            }
            if (errno != EEXIST) fail(errno);
        }
    }
};

// The old first file of a pair while the pair takes its place: what is put back should the second
// file fail. Exchanged with the new content in one step where the file system can (the new
// content's name then holds the old file); otherwise kept under a second name of the program's own
// kind, a hard link, or the old file itself moved there where there are no hard links.
class old_first_file {
  public:
    explicit old_first_file(staged& first) : first_(first) {
        if (::lstat(first.target.c_str(), &old_) != 0) {
            if (errno != ENOENT) fail(errno);
            return;
        }
        exists_ = true;
        if (!ways_to_try().exchange) keep_aside();
    }
    old_first_file(const old_first_file&) = delete;
    old_first_file& operator=(const old_first_file&) = delete;

    // The first file's new content in its place; the system's error where it cannot be.
    int place() {
        if (exists_ && name_.empty()) {
            if (::renameat2(AT_FDCWD, first_.name.c_str(), AT_FDCWD, first_.target.c_str(),
                            RENAME_EXCHANGE) == 0) {
                name_ = first_.name;
                first_.placed = true;
                return 0;
            }
            // A file system without the exchange.
            if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
            try {
                keep_aside();
            } catch (const failure& refused) {
                return refused.error_number;
            }
        }
        if (::rename(first_.name.c_str(), first_.target.c_str()) != 0) {
            const int error = errno;
            if (moved_aside_) ::rename(name_.c_str(), first_.target.c_str());
            return error;
        }
        first_.placed = true;
        return 0;
    }

    // The first file as it was: the old one in its place, or none where there was none.
    void put_back() {
        if (!exists_) {
            // The new file out of the way under a name of the program's own, and removed there
            // while it is provably the new file.
            const std::string aside = own_name(first_.folder);
            if (::renameat2(AT_FDCWD, first_.target.c_str(), AT_FDCWD, aside.c_str(),
                            RENAME_NOREPLACE) != 0 &&
                // A file system without the flag.
                (errno != EINVAL || ::rename(first_.target.c_str(), aside.c_str()) != 0)) {
                return;
            }
            struct stat moved {};
            if (::lstat(aside.c_str(), &moved) == 0 && same_file(moved, first_.identity)) {
                ::unlink(aside.c_str());
            } else {
                ::rename(aside.c_str(), first_.target.c_str());
            }
            return;
        }
        if (exchanged()) {
            if (::renameat2(AT_FDCWD, name_.c_str(), AT_FDCWD, first_.target.c_str(),
                            RENAME_EXCHANGE) == 0) {
                remove_own(name_, first_.identity);
            }
            return;
        }
        // The old one stays under its second name where even this fails.
        ::rename(name_.c_str(), first_.target.c_str());
    }

    // Both new files are in place: the old one's second name goes.
    void discard() {
        if (!name_.empty()) remove_own(name_, old_);
    }

  private:
    bool exchanged() const { return name_ == first_.name; }

    // The old file under a second name of the program's own kind, still in its place where the
    // file system has hard links.
    void keep_aside() {
        for (;;) {
            std::string aside = own_name(first_.folder);
            if (ways_to_try().hard_links) {
                if (::link(first_.target.c_str(), aside.c_str()) == 0) {
                    name_ = std::move(aside);
                    return;
                }
                if (errno == EEXIST) continue;
                // A file system without hard links (vfat says EPERM) has the old file moved.
                if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) fail(errno);
            }
            if (::renameat2(AT_FDCWD, first_.target.c_str(), AT_FDCWD, aside.c_str(),
                            RENAME_NOREPLACE) == 0 ||
                (errno == EINVAL && ::rename(first_.target.c_str(), aside.c_str()) == 0)) {
                name_ = std::move(aside);
                moved_aside_ = true;
                return;
            }
            if (errno != EEXIST) fail(errno);
        }
    }

    staged& first_;
    struct stat old_ {};
    bool exists_ = false;
    // Where the old file is kept; empty until it is.
    std::string name_;
    bool moved_aside_ = false;
};

}  // namespace

file_system_ways& ways_to_try() {
    static file_system_ways ways;
    return ways;
}

std::unique_ptr<staged_file> stage_file(const std::filesystem::path& file, std::string_view bytes) {
    auto result = std::make_unique<staged>();
    // A symbolic link stays: its target takes the new content, in the target's own folder.
    result->target = link_target(file);
    const std::filesystem::path& target = result->target;
    // rename() would replace a read-only file as readily as any other; the program's contract is
    // that such a file stays and the refusal is reported.
    // access() grants root everything, so a file without any write permission counts as read-only
    // for every user.
    if (::access(target.c_str(), W_OK) != 0 && errno != ENOENT) fail(errno);
    struct stat status {};
    std::optional<kept_from_old> old;
    if (::stat(target.c_str(), &status) == 0) {
        // What rename() would answer only once the new content was written.
        if (S_ISDIR(status.st_mode)) fail(EISDIR);
        // A FIFO, a device or a socket (a link to /dev/null among them) is no file that a content
        // can replace: renamed over, it would be gone for everyone.
        if (!S_ISREG(status.st_mode)) fail(EINVAL);
        if ((status.st_mode & 0222) == 0) fail(EACCES);
        // The new content keeps the old file's owner and permissions: a private file stays
        // private, and a user's file that root replaces stays the user's.
        old = kept_from_old{status.st_uid, status.st_gid, status.st_mode & 07777,
                            attributes_of(target)};
    }
    result->folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    result->create(old, bytes);
    return result;
}

namespace {

// Whether the two new contents are to take one and the same place: the same name in the same
// folder, reached by another name (bdl_html.txt a link to bdl_text.txt).
bool one_place(const staged& first, const staged& second) {
    if (first.target.filename() != second.target.filename()) return false;
    struct stat a {};
    struct stat b {};
    return ::stat(first.folder.c_str(), &a) == 0 && ::stat(second.folder.c_str(), &b) == 0 &&
           same_file(a, b);
}

}  // namespace

void replace_pair(staged_file& first_file, staged_file& second_file) {
    auto& first = static_cast<staged&>(first_file);
    auto& second = static_cast<staged&>(second_file);
    // One file cannot hold both contents: the second would take the place of the first, and the
    // first would be lost where both were reported written. Refused before either is in place.
    if (one_place(first, second)) throw pair_failure(failure_of(EBUSY), true);
    std::optional<old_first_file> old;
    try {
        first.give_name();
        old.emplace(first);
    } catch (const failure& cause) {
        throw pair_failure(cause, false);
    }
    try {
        second.give_name();
    } catch (const failure& cause) {
        throw pair_failure(cause, true);
    }
    // Both contents are on the disk under names of their own: between the two replacements below
    // nothing is written, allocated or waited for, which is as close as two replacements come to
    // one step (no file system renames two names at once).
    if (const int error = old->place(); error != 0) throw pair_failure(failure_of(error), false);
    if (::rename(second.name.c_str(), second.target.c_str()) != 0) {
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
    only.give_name();
    if (::rename(only.name.c_str(), only.target.c_str()) != 0) fail(errno);
    only.placed = true;
    sync_folder(only.folder);
}

}  // namespace bidloom::platform::posix
