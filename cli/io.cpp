#include "cli/io.hpp"

#include "cli/large_memory.hpp"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace bidloom::cli {

void use_binary_standard_streams() {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

std::optional<text::byte_buffer> read_all(std::FILE* stream, std::string& reason) {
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
    // Half as much room again: the converted text can then take the place of the text. Room that
    // is never written costs nothing.
    content.resize(expected + expected / 2 + 1);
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
    return content;
}

std::optional<text::byte_buffer> read_file(const std::string& name, std::string& reason) {
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    std::optional<text::byte_buffer> content = read_all(file, reason);
    std::fclose(file);
    return content;
}

bool write_all(std::FILE* stream, std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() &&
           std::fflush(stream) == 0;
}

}  // namespace bidloom::cli
