// The converter gives what Execute and the click on "変換" give in the window: the line breaks,
// then the marks, where the text is left as it was when the conversion changes nothing. Six colour
// marks in a line give no output at all. With UTF-8 the text makes a round trip through code page
// 932 and comes back as it went in, where no mark was converted.
// Input: one byte choosing the conversion and the encoding, then the text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/pipeline.hpp"
#include "platform/codepage.hpp"
#include "text/fuzz/fuzz_check.hpp"
#include "text/line_breaks.hpp"
#include "text/marks.hpp"
#include "text/utf8.hpp"

namespace {

using namespace bidloom;

// What the edit box holds after the click on "変換"; nothing when the click is refused.
std::optional<std::string> after_convert(const std::string& html) {
    const text::marks_outcome outcome = text::convert_marks(html);
    if (std::holds_alternative<text::too_many_colours>(outcome)) return std::nullopt;
    const auto& converted = std::get<text::converted_marks>(outcome);
    return converted.result != converted.source ? converted.result : html;
}

std::optional<std::string> expected_output(std::string_view listing, cli::conversion what) {
    if (what == cli::conversion::marks_only) return after_convert(std::string(listing));
    std::string html = text::convert_line_breaks(listing);
    if (what == cli::conversion::breaks_only) return html;
    return after_convert(html);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    cli::options chosen;
    chosen.what = static_cast<cli::conversion>(data[0] % 3);
    chosen.encoding = (data[0] & 4) != 0 ? cli::input_encoding::utf8 : cli::input_encoding::cp932;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

    const cli::converted done = cli::run_conversion(input, chosen);

    std::string listing(input);
    if (chosen.encoding == cli::input_encoding::utf8) {
        const auto units = text::utf8_to_utf16(input);
        const auto bytes = units ? platform::utf16_to_cp932_exact(*units) : std::nullopt;
        if (!bytes) {
            FUZZ_CHECK(done.status == cli::bad_input);
            FUZZ_CHECK(done.bytes().empty() && !done.message.empty());
            return 0;
        }
        listing = *bytes;
    }

    const std::optional<std::string> expected = expected_output(listing, chosen.what);
    if (!expected) {
        FUZZ_CHECK(done.status == cli::too_many_colours);
        FUZZ_CHECK(done.bytes().empty() && !done.message.empty());
        return 0;
    }
    FUZZ_CHECK(done.status == cli::success);
    if (chosen.encoding == cli::input_encoding::cp932) {
        FUZZ_CHECK(done.bytes() == *expected);
        return 0;
    }
    FUZZ_CHECK(done.utf8_output == text::utf16_to_utf8(platform::cp932_to_utf16(*expected)));
    // Only the line breaks: the seller's characters come back as they were typed.
    if (chosen.what == cli::conversion::breaks_only) {
        FUZZ_CHECK(done.utf8_output == text::convert_line_breaks(input));
    }
    return 0;
}
