#include "cli/pipeline.hpp"

#include <cstdio>
#include <cstring>
#include <optional>
#include <variant>

#include "cli/large_memory.hpp"
#include "platform/codepage.hpp"
#include "text/line_breaks.hpp"
#include "text/marks.hpp"
#include "text/utf8.hpp"

namespace bidloom::cli {

namespace {

std::string place_text(text::text_place place) {
    return "line " + std::to_string(place.line) + ", column " + std::to_string(place.column);
}

converted failure(exit_status status, std::string message) {
    converted failed;
    failed.status = status;
    failed.message = "bidloom-convert: " + std::move(message) + "\n";
    return failed;
}

// The edit box after one click on "変換": the result where the conversion changed the text, the
// text as it was otherwise (the appended terminator is not written back then). The result is
// written into `spare`, a buffer that is no longer needed.
std::optional<converted> click_convert(text::byte_buffer& html, text::byte_buffer& spare) {
    const auto outcome = text::convert_marks_into(html.view(), spare);
    if (const auto* failed = std::get_if<text::too_many_colours>(&outcome)) {
        return failure(too_many_colours,
                       "line " + std::to_string(failed->line_number) + ": " +
                           platform::cp932_to_console(text::too_many_colours_message));
    }
    if (std::get<text::marks_change>(outcome).changed) std::swap(html, spare);
    return std::nullopt;
}

}  // namespace

converted run_conversion(text::byte_buffer input, const options& chosen) {
    std::string from_utf8;
    std::string_view listing = input.view();
    if (chosen.encoding == input_encoding::utf8) {
        text::utf8_error error{};
        const auto units = text::utf8_to_utf16(input.view(), &error);
        if (!units) {
            return failure(bad_input,
                           "the input is not UTF-8 at " +
                               place_text(text::place_of_byte(input.view(), error.byte_offset)));
        }
        std::size_t bad = 0;
        auto bytes = platform::utf16_to_cp932_exact(*units, &bad);
        if (!bytes) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>((*units)[bad]));
            if ((*units)[bad] >= 0xD800 && (*units)[bad] <= 0xDBFF && bad + 1 < units->size()) {
                const char32_t value = 0x10000 + ((char32_t((*units)[bad]) - 0xD800) << 10) +
                                       ((*units)[bad + 1] - 0xDC00);
                std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(value));
            }
            return failure(bad_input, place_text(text::place_of_unit(*units, bad)) + ": " + code +
                                          " has no code in code page 932");
        }
        from_utf8 = std::move(*bytes);
        listing = from_utf8;
    }

    // The texts can be large: they go into buffers that are not cleared before they are written,
    // and the input's buffer takes the result of the marks.
    text::byte_buffer output(large_memory());
    if (chosen.what == conversion::marks_only) {
        if (chosen.encoding == input_encoding::utf8) {
            output.resize(listing.size());
            if (!listing.empty()) std::memcpy(output.data(), listing.data(), listing.size());
        } else {
            std::swap(output, input);
        }
    } else {
        text::convert_line_breaks_into(listing, output);
    }
    if (chosen.what != conversion::breaks_only) {
        text::byte_buffer& spare = chosen.encoding == input_encoding::utf8 ? output : input;
        text::byte_buffer fresh(large_memory());
        if (auto failed = click_convert(output, &spare == &output ? fresh : spare)) {
            return std::move(*failed);
        }
    }
    converted done;
    if (chosen.encoding == input_encoding::utf8) {
        done.utf8_output = text::utf16_to_utf8(platform::cp932_to_utf16(output.view()));
    } else {
        done.output = std::move(output);
    }
    return done;
}

converted run_conversion(std::string_view input, const options& chosen) {
    text::byte_buffer copy;
    copy.resize(input.size());
    if (!input.empty()) std::memcpy(copy.data(), input.data(), input.size());
    return run_conversion(std::move(copy), chosen);
}

}  // namespace bidloom::cli
