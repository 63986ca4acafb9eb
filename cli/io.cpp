#include "cli/io.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "cli/large_memory.hpp"
#ifdef _WIN32
#include "platform/win32/file_identity/file_identity.hpp"
#endif

namespace bidloom::cli {

namespace {

// Reads and writes take at most this much at once: Windows counts them in a 32-bit int.
constexpr std::size_t most_at_once = std::size_t{1} << 30;

#ifdef _WIN32
using offset_t = long long;
using stat_t = struct _stat64;
int stat_of(int fd, stat_t& status) {
    return _fstat64(fd, &status);
}
long long read_some(int fd, char* into, std::size_t room) {
    return _read(fd, into, static_cast<unsigned>(std::min(room, most_at_once)));
}
long long write_some(int fd, const char* bytes, std::size_t size) {
    return _write(fd, bytes, static_cast<unsigned>(std::min(size, most_at_once)));
}
offset_t seek(int fd, offset_t to, int whence) {
    return _lseeki64(fd, to, whence);
}
int open_for_reading(const std::string& name) {
    return _open(name.c_str(), _O_RDONLY | _O_BINARY);
}
int close_descriptor(int fd) {
    return _close(fd);
}
bool is_regular(const stat_t& status) {
    return (status.st_mode & _S_IFMT) == _S_IFREG;
}
bool is_directory(const stat_t& status) {
    return (status.st_mode & _S_IFMT) == _S_IFDIR;
}
bool names_directory(const std::string& name) {
    stat_t status{};
    return _stat64(name.c_str(), &status) == 0 && is_directory(status);
}
#else
using offset_t = off_t;
using stat_t = struct stat;
int stat_of(int fd, stat_t& status) {
    return fstat(fd, &status);
}
ssize_t read_some(int fd, char* into, std::size_t room) {
    return ::read(fd, into, std::min(room, most_at_once));
}
ssize_t write_some(int fd, const char* bytes, std::size_t size) {
    return ::write(fd, bytes, std::min(size, most_at_once));
}
offset_t seek(int fd, offset_t to, int whence) {
    return lseek(fd, to, whence);
}
int open_for_reading(const std::string& name) {
    return ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
}
int close_descriptor(int fd) {
    return ::close(fd);
}
bool is_regular(const stat_t& status) {
    return S_ISREG(status.st_mode);
}
bool is_directory(const stat_t& status) {
    return S_ISDIR(status.st_mode);
}
bool names_directory(const std::string& name) {
    stat_t status{};
    return ::stat(name.c_str(), &status) == 0 && is_directory(status);
}
#endif

std::size_t read_from(int fd, char* into, std::size_t room) {
    while (true) {
        const auto got = read_some(fd, into, room);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) throw input_failure{std::strerror(errno)};
    }
}

// A descriptor that the source owns, or standard input, which it does not.
struct descriptor {
    int fd;
    bool owned;
    descriptor(int number, bool own) : fd(number), owned(own) {}
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    ~descriptor() {
        if (owned) close_descriptor(fd);
    }
};

// What tells that a file was written: its size and its times of change.
struct file_stamp {
    long long size = 0;
    long long modified = 0;
    long long changed = 0;
    bool operator==(const file_stamp&) const = default;
};

file_stamp stamp_of(const stat_t& status) {
#ifdef _WIN32
    return {status.st_size, status.st_mtime, status.st_ctime};
#else
    constexpr long long billion = 1000000000;
    return {status.st_size, status.st_mtim.tv_sec * billion + status.st_mtim.tv_nsec,
            status.st_ctim.tv_sec * billion + status.st_ctim.tv_nsec};
#endif
}

#if defined(__linux__)
// A file of up to this size is mapped, not read: its bytes are then the system's own pages, which
// no reading copies and which a second reading finds as they are.
constexpr std::size_t mapped_limit = std::size_t{128} << 20;

// The mapped files. A file cut short while it is mapped raises SIGBUS where its lost pages are
// read; there the rest of its mapping becomes zeros, and the file is known to have changed, as a
// reading that comes short is.
struct guarded_range {
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::size_t> length{0};
    std::atomic<bool> cut{false};
};
std::array<guarded_range, 8> guarded;
struct sigaction before_guard {};
std::uintptr_t page_size = 4096;

void on_bus_error(int, siginfo_t* info, void*) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (guarded_range& range : guarded) {
        const std::uintptr_t start = range.start.load();
        const std::size_t length = range.length.load();
        if (start == 0 || at < start || at - start >= length) continue;
        const std::uintptr_t page = at & ~(page_size - 1);
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the page of the faulting address
        void* const zeros = reinterpret_cast<void*>(page);
        if (mmap(zeros, start + length - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                 -1, 0) != MAP_FAILED) {
            range.cut.store(true);
            return;
        }
        break;
    }
    // None of ours: the fault comes again, to whoever handled it before.
    sigaction(SIGBUS, &before_guard, nullptr);
}

// A regular file's bytes, mapped, or none where the system maps none.
class mapped_bytes {
  public:
    mapped_bytes(int fd, off_t start, std::size_t size) {
        static std::once_flag guard_set;
        std::call_once(guard_set, [] {
            page_size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
            struct sigaction guard {};
            guard.sa_sigaction = on_bus_error;
            guard.sa_flags = SA_SIGINFO;
            sigemptyset(&guard.sa_mask);
            sigaction(SIGBUS, &guard, &before_guard);
        });
        const auto lead = static_cast<std::size_t>(static_cast<std::uintptr_t>(start) % page_size);
        length_ = lead + size;
        void* const room = mmap(nullptr, length_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd,
                                start - static_cast<off_t>(lead));
        if (room == MAP_FAILED) return;
        base_ = static_cast<char*>(room);
        for (guarded_range& range : guarded) {
            std::uintptr_t free = 0;
            if (range.start.load() != 0) continue;
            range.length.store(length_);
            range.cut.store(false);
            if (range.start.compare_exchange_strong(free,
                                                    reinterpret_cast<std::uintptr_t>(base_))) {
                range_ = &range;
                bytes_ = std::string_view(base_ + lead, size);
                return;
            }
        }
        // No room among the guarded ranges: the file is read.
        munmap(base_, length_);
        base_ = nullptr;
    }
    mapped_bytes(const mapped_bytes&) = delete;
    mapped_bytes& operator=(const mapped_bytes&) = delete;
    ~mapped_bytes() {
        if (base_ == nullptr) return;
        munmap(base_, length_);
        range_->start.store(0);
    }

    std::optional<std::string_view> bytes() const {
        if (base_ == nullptr) return std::nullopt;
        return bytes_;
    }
    bool cut() const { return range_ != nullptr && range_->cut.load(); }

  private:
    char* base_ = nullptr;
    std::size_t length_ = 0;
    std::string_view bytes_;
    guarded_range* range_ = nullptr;
};
#endif

// A regular file, from where it stood when opened up to the size it had then, read at any place
// by any thread.
class file_source final : public byte_source {
  public:
    file_source(std::unique_ptr<descriptor> file, offset_t start, std::size_t size,
                file_stamp stamp)
        : file_(std::move(file)), start_(start), size_(size), stamp_(stamp) {}
    std::size_t size() const override { return size_; }
    std::size_t read_at(std::size_t offset, char* into, std::size_t room) override {
        if (offset >= size_) return 0;
        room = std::min(room, size_ - offset);
        if (size_ <= small_file) {
            // A small file is read at once: its start, which tells its encoding, and its blocks
            // are then no more readings.
            std::call_once(small_read_, [&] {
                small_.resize(size_);
                read_whole(0, small_.data(), size_);
            });
            std::memcpy(into, small_.data() + offset, room);
            return room;
        }
        return read_whole(offset, into, room);
    }
    bool unchanged() const override {
#if defined(__linux__)
        if (mapped_ && mapped_->cut()) return false;
#endif
        stat_t status{};
        return stat_of(file_->fd, status) == 0 && stamp_of(status) == stamp_;
    }
    std::optional<std::string_view> held() override {
        if (size_ <= small_file) {
            char first = 0;
            read_at(0, &first, 1);
            return std::string_view(small_.data(), small_.size());
        }
#if defined(__linux__)
        if (size_ <= mapped_limit) {
            std::call_once(mapping_, [&] {
                mapped_ = std::make_unique<mapped_bytes>(file_->fd, start_, size_);
            });
            return mapped_->bytes();
        }
#endif
        return std::nullopt;
    }

  private:
    static constexpr std::size_t small_file = std::size_t{64} << 10;

    std::size_t read_whole(std::size_t offset, char* into, std::size_t room) {
        std::size_t done = 0;
        while (done < room) {
            const std::size_t got = read_once(offset + done, into + done, room - done);
            // Shorter than it was: whatever was read of it may be of another text.
            if (got == 0) throw input_changed{};
            done += got;
        }
        return done;
    }

    std::size_t read_once(std::size_t offset, char* into, std::size_t room) {
        const auto at = static_cast<offset_t>(start_ + static_cast<offset_t>(offset));
#ifdef _WIN32
        // No positioned read in the C runtime: a seek and a read, one thread at a time.
        const std::lock_guard<std::mutex> held(lock_);
        if (seek(file_->fd, at, SEEK_SET) < 0) throw input_failure{std::strerror(errno)};
        return read_from(file_->fd, into, room);
#else
        while (true) {
            const ssize_t got = pread(file_->fd, into, std::min(room, most_at_once), at);
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno != EINTR) throw input_failure{std::strerror(errno)};
        }
#endif
    }

    std::unique_ptr<descriptor> file_;
    offset_t start_;
    std::size_t size_;
    file_stamp stamp_;
    std::once_flag small_read_;
    std::vector<char> small_;
#if defined(__linux__)
    std::once_flag mapping_;
    std::unique_ptr<mapped_bytes> mapped_;
#endif
#ifdef _WIN32
    std::mutex lock_;
#endif
};

// Anything else, held whole.
class held_stream final : public byte_source {
  public:
    explicit held_stream(text::byte_buffer bytes)
        : bytes_(std::move(bytes)), view_(bytes_.view()) {}
    std::size_t size() const override { return view_.size(); }
    std::size_t read_at(std::size_t offset, char* into, std::size_t room) override {
        return view_.read_at(offset, into, room);
    }
    std::optional<std::string_view> held() override { return view_.held(); }

  private:
    text::byte_buffer bytes_;
    held_source view_;
};

std::string mebibytes(std::size_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

text::byte_buffer hold_all(int fd) {
    text::byte_buffer held(large_memory());
    std::size_t used = 0;
    std::size_t line_start = 0;  // after the last CR or LF
    while (true) {
        if (used - line_start > line_limit) {
            throw input_failure{"it holds a line of more than " + mebibytes(line_limit) +
                                ", more than the converter holds"};
        }
        if (used > held_input_limit) {
            throw input_failure{"it holds more than " + mebibytes(held_input_limit) +
                                ", more than the converter holds of a pipe or a device"};
        }
        held.resize(used + std::max<std::size_t>(used / 2, std::size_t{1} << 20));
        const std::size_t got = read_from(fd, held.data() + used, held.size() - used);
        for (std::size_t i = used + got; i > used; --i) {
            const char byte = held.data()[i - 1];
            if (byte == '\r' || byte == '\n') {
                line_start = i;
                break;
            }
        }
        used += got;
        held.resize(used);
        if (got == 0) return held;
    }
}

}  // namespace

void use_binary_standard_streams() {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

std::optional<file_id> regular_file_id(int descriptor) {
    stat_t status{};
    if (stat_of(descriptor, status) != 0 || !is_regular(status)) return std::nullopt;
#ifdef _WIN32
    const auto identity = platform::win32::identity_of(descriptor);
    if (!identity) return std::nullopt;
    return file_id{identity->volume, identity->index};
#else
    return file_id{static_cast<std::uint64_t>(status.st_dev),
                   static_cast<std::uint64_t>(status.st_ino)};
#endif
}

std::optional<file_id> open_input_id(const std::string& name) {
#ifdef _WIN32
    const int fd = open_for_reading(name);
    if (fd < 0) return std::nullopt;
    const std::optional<file_id> id = regular_file_id(fd);
    close_descriptor(fd);
    return id;
#else
    stat_t status{};
    if (::stat(name.c_str(), &status) != 0 || !is_regular(status)) return std::nullopt;
    return file_id{static_cast<std::uint64_t>(status.st_dev),
                   static_cast<std::uint64_t>(status.st_ino)};
#endif
}

opened_input open_input(const std::string& name) {
    auto file = std::make_unique<descriptor>(0, false);
    if (!name.empty()) {
        const int fd = open_for_reading(name);
        if (fd < 0) {
            const std::string reason = std::strerror(errno);
            // Windows opens no directory, and says only that access is denied.
            if (names_directory(name)) throw input_failure{"it is a directory"};
            throw input_failure{reason};
        }
        file = std::make_unique<descriptor>(fd, true);
    }
    stat_t status{};
    if (stat_of(file->fd, status) != 0) throw input_failure{std::strerror(errno)};
    if (is_directory(status)) throw input_failure{"it is a directory"};
    opened_input opened;
#ifdef _WIN32
    opened.id = regular_file_id(file->fd);
#else
    if (is_regular(status)) {
        opened.id = file_id{static_cast<std::uint64_t>(status.st_dev),
                            static_cast<std::uint64_t>(status.st_ino)};
    }
#endif
    // A regular file says its size; one of size 0 may still hold bytes (as files of /proc do).
    // Standard input may stand anywhere in its file; a file opened here stands at its start.
    if (is_regular(status) && status.st_size > 0) {
        const offset_t start = name.empty() ? seek(file->fd, 0, SEEK_CUR) : 0;
        if (start >= 0 && start <= status.st_size) {
            opened.source = std::make_unique<file_source>(
                std::move(file), start, static_cast<std::size_t>(status.st_size - start),
                stamp_of(status));
            return opened;
        }
    }
    opened.source = std::make_unique<held_stream>(hold_all(file->fd));
    return opened;
}

bool write_all(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto wrote = write_some(descriptor, bytes.data(), bytes.size());
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

}  // namespace bidloom::cli
