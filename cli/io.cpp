#include "cli/io.hpp"

#include "cli/large_memory.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#if defined(__linux__)
#include <sys/mman.h>
#include <sys/stat.h>
#endif

namespace bidloom::cli {

void use_binary_standard_streams() {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

file_bytes::file_bytes(file_bytes&& other) noexcept
    : buffer_(std::move(other.buffer_)),
      mapping_(std::exchange(other.mapping_, nullptr)),
      mapped_size_(std::exchange(other.mapped_size_, 0)) {}

file_bytes& file_bytes::operator=(file_bytes&& other) noexcept {
    file_bytes gone(std::move(*this));
    buffer_ = std::move(other.buffer_);
    mapping_ = std::exchange(other.mapping_, nullptr);
    mapped_size_ = std::exchange(other.mapped_size_, 0);
    return *this;
}

file_bytes::~file_bytes() {
#if defined(__linux__)
    if (mapping_ != nullptr) munmap(mapping_, mapped_size_);
#endif
}

std::string_view file_bytes::view() const {
    if (mapping_ != nullptr) return {static_cast<const char*>(mapping_), mapped_size_};
    return buffer_.view();
}

std::optional<file_bytes> file_bytes::mapped(int descriptor, std::size_t size) {
#if defined(__linux__)
    void* room = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
    if (room == MAP_FAILED) return std::nullopt;
    madvise(room, size, MADV_WILLNEED);  // only advice
    file_bytes bytes;
    bytes.mapping_ = room;
    bytes.mapped_size_ = size;
    return bytes;
#else
    (void)descriptor;
    (void)size;
    return std::nullopt;
#endif
}

std::optional<file_bytes> read_all(std::FILE* stream, std::string& reason) {
#if defined(__linux__)
    // A regular file as large as a page or more is mapped rather than copied.
    struct stat status {};
    if (fstat(fileno(stream), &status) == 0 && S_ISREG(status.st_mode) && std::ftell(stream) == 0 &&
        status.st_size >= 4096) {
        if (auto bytes =
                file_bytes::mapped(fileno(stream), static_cast<std::size_t>(status.st_size))) {
            return bytes;
        }
    }
#endif
    text::byte_buffer content(large_memory());
    // A regular file says its size, and the buffer is allocated once; a pipe grows it as it goes.
    std::size_t expected = 0;
    if (std::fseek(stream, 0, SEEK_END) == 0) {
        const long size = std::ftell(stream);
        if (size > 0) expected = static_cast<std::size_t>(size);
        std::fseek(stream, 0, SEEK_SET);
    }
    std::clearerr(stream);
    constexpr std::size_t chunk = 1 << 20;
    std::size_t used = 0;
    // Room for the last read, which finds the end, as well; room that is never written costs
    // nothing.
    content.resize(expected + chunk / 4 + 1);
    while (true) {
        if (content.size() - used < chunk / 4) content.resize(content.size() * 2 + chunk);
        const std::size_t got = std::fread(content.data() + used, 1, content.size() - used, stream);
        used += got;
        if (got == 0) break;
    }
    content.resize(used);
    if (std::ferror(stream)) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    return file_bytes(std::move(content));
}

std::optional<file_bytes> read_file(const std::string& name, std::string& reason) {
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    std::optional<file_bytes> content = read_all(file, reason);
    std::fclose(file);
    return content;
}

bool write_all(std::FILE* stream, std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() &&
           std::fflush(stream) == 0;
}

}  // namespace bidloom::cli
