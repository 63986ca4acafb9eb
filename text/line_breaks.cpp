#include "text/line_breaks.hpp"

#include <cstring>

#include "text/fixed_texts.hpp"

namespace bidloom::text {

namespace {

constexpr std::string_view crlf = "\r\n";
constexpr std::string_view br = "<BR>";

// Offset of the LF of the first CR LF at or after `from`, or npos. CR and LF are never second bytes
// of a code page 932 character, so a plain byte search is exact.
std::size_t next_crlf_end(std::string_view text, std::size_t from) {
    while (from < text.size()) {
        const void* hit = std::memchr(text.data() + from, '\n', text.size() - from);
        if (hit == nullptr) return std::string_view::npos;
        const std::size_t lf = static_cast<const char*>(hit) - text.data();
        if (lf > 0 && text[lf - 1] == '\r') return lf;
        from = lf + 1;
    }
    return std::string_view::npos;
}

}  // namespace

std::string convert_line_breaks(std::string_view text) {
    // Count first, so that the result is allocated once.
    std::size_t breaks = 0;
    for (std::size_t lf = next_crlf_end(text, 0); lf != std::string_view::npos;
         lf = next_crlf_end(text, lf + 1)) {
        ++breaks;
    }
    const bool ends_open = !text.empty() && !text.ends_with(crlf);
    std::string result;
    result.reserve(text.size() + breaks * br.size() +
                   (ends_open ? texts::line_terminator.size() : 0));

    std::size_t line_start = 0;
    for (std::size_t lf = next_crlf_end(text, 0); lf != std::string_view::npos;
         lf = next_crlf_end(text, lf + 1)) {
        result.append(text.data() + line_start, lf - 1 - line_start);
        result.append(texts::line_terminator);
        line_start = lf + 1;
    }
    if (ends_open) {
        result.append(text.data() + line_start, text.size() - line_start);
        result.append(texts::line_terminator);
    }
    return result;
}

}  // namespace bidloom::text
