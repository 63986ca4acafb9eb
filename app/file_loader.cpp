#include "app/file_loader.hpp"

#include <algorithm>

namespace bidloom::app {
namespace {

constexpr char cr = '\x0D';
constexpr char lf = '\x0A';
constexpr char nul = '\x00';
constexpr char end_of_file_mark = '\x1A';

// At the end, or with only the end-of-file mark left.
bool at_end(std::string_view bytes, std::size_t at) {
    return at >= bytes.size() || (at + 1 == bytes.size() && bytes[at] == end_of_file_mark);
}

}  // namespace

std::optional<std::string> loaded_text(std::string_view file_bytes) {
    if (at_end(file_bytes, 0)) return std::nullopt;

    std::string text;
    text.reserve(file_bytes.size() + 2);
    std::size_t at = 0;
    do {
        while (!at_end(file_bytes, at) && file_bytes[at] != cr) {
            if (file_bytes[at] != nul) text += file_bytes[at];
            ++at;
        }
        if (at < file_bytes.size() && file_bytes[at] == cr) {
            ++at;
            if (at < file_bytes.size() && file_bytes[at] == lf) ++at;
        }
        text += "\r\n";
    } while (!at_end(file_bytes, at));
    return text;
}

bool is_invalid_file_name(const std::filesystem::path::string_type& name) {
    return std::any_of(name.begin(), name.end(),
                       [](auto unit) { return unit == '?' || unit == '*'; });
}

}  // namespace bidloom::app
