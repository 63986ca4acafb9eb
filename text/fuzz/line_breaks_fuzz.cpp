// Execute's conversion: the result is empty or ends with "<BR>" CR LF, every CR LF in it follows
// "<BR>", and taking those "<BR>" out again gives the typed text, its last line ended by CR LF.
// Every way of converting lines that the processor can run gives the same result.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/fuzz/fuzz_check.hpp"
#include "text/line_break_ways.hpp"
#include "text/line_breaks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view typed(reinterpret_cast<const char*>(data), size);
    const std::string html = bidloom::text::convert_line_breaks(typed);

    FUZZ_CHECK(html.empty() == typed.empty());
    if (html.empty()) return 0;
    FUZZ_CHECK(html.ends_with("<BR>\r\n"));

    std::string without_terminators;
    without_terminators.reserve(html.size());
    std::size_t line_start = 0;
    for (std::size_t at = html.find("\r\n"); at != std::string::npos;
         at = html.find("\r\n", at + 2)) {
        FUZZ_CHECK(at >= line_start + 4 && html.compare(at - 4, 4, "<BR>") == 0);
        without_terminators.append(html, line_start, at - 4 - line_start);
        without_terminators += "\r\n";
        line_start = at + 2;
    }
    FUZZ_CHECK(line_start == html.size());

    std::string expected(typed);
    if (!typed.ends_with("\r\n")) expected += "\r\n";
    FUZZ_CHECK(without_terminators == expected);

    for (std::size_t way = 0; way < bidloom::text::detail::line_break_ways(); ++way) {
        FUZZ_CHECK(bidloom::text::detail::convert_line_breaks_by(way, typed) == html);
    }
    return 0;
}
