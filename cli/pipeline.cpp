#include "cli/pipeline.hpp"

#include <cstdio>
#include <variant>

#include "platform/codepage.hpp"
#include "text/fixed_texts.hpp"
#include "text/line_breaks.hpp"
#include "text/marks.hpp"
#include "text/utf8.hpp"

namespace bidloom::cli {

namespace {

std::string place_text(text::text_place place) {
    return "line " + std::to_string(place.line) + ", column " + std::to_string(place.column);
}

converted failure(exit_status status, std::string message) {
    return converted{status, {}, "bidloom-convert: " + std::move(message) + "\n"};
}

// The edit box after one click on "変換": the result where the conversion changed the text, the
// text as it was otherwise (the appended terminator is not written back then).
std::variant<std::string, converted> click_convert(std::string html) {
    text::marks_outcome outcome = text::convert_marks(html);
    if (const auto* failed = std::get_if<text::too_many_colours>(&outcome)) {
        return failure(too_many_colours,
                       "line " + std::to_string(failed->line_number) + ": " +
                           platform::cp932_to_console(texts::too_many_colours_message));
    }
    auto& marks = std::get<text::converted_marks>(outcome);
    if (marks.result == marks.source) return html;
    return std::move(marks.result);
}

}  // namespace

converted run_conversion(std::string_view input, const options& chosen) {
    std::string text;
    if (chosen.encoding == input_encoding::utf8) {
        text::utf8_error error{};
        const auto units = text::utf8_to_utf16(input, &error);
        if (!units) {
            return failure(bad_input,
                           "the input is not UTF-8 at " +
                               place_text(text::place_of_byte(input, error.byte_offset)));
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
        text = std::move(*bytes);
    } else {
        text.assign(input);
    }

    std::string output;
    if (chosen.what == conversion::breaks_only) {
        output = text::convert_line_breaks(text);
    } else {
        std::string html = chosen.what == conversion::marks_only ? std::move(text)
                                                                 : text::convert_line_breaks(text);
        auto clicked = click_convert(std::move(html));
        if (auto* failed = std::get_if<converted>(&clicked)) return std::move(*failed);
        output = std::move(std::get<std::string>(clicked));
    }

    if (chosen.encoding == input_encoding::utf8) {
        output = text::utf16_to_utf8(platform::cp932_to_utf16(output));
    }
    return converted{success, std::move(output), {}};
}

}  // namespace bidloom::cli
