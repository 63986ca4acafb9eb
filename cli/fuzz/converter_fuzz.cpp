// The converter gives what the window gives for a file given at start: its lines as
// text::file_lines reads them, Execute and one click on "変換", where the text is left as it was
// when the conversion changes nothing; six colour marks in a line give no output at all.
// - Code page 932 goes through the text core's own functions.
// - UTF-8 is converted as UTF-8: it gives what the conversion of its code page 932 text gives,
//   where code page 932 holds the text, and for any text what one placeholder for each character
//   that the conversion does not read gives (the converter takes one for each run of them).
// - The encoding found from the bytes is the one text::detect_encoding finds.
// - Pieces and workers change nothing.
// Input: a byte choosing the conversion, the encoding, how the text is made and the workers; a
// byte for the piece size; then the text, or indices into an alphabet of the characters that
// matter.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/pipeline.hpp"
#include "platform/codepage/codepage.hpp"
#include "text/characters.hpp"
#include "text/fuzz/fuzz_check.hpp"
#include "text/line_breaks.hpp"
#include "text/listing_file.hpp"
#include "text/marks.hpp"
#include "text/tags.hpp"
#include "text/utf8.hpp"

namespace {

using namespace bidloom;

// The box after the click on "変換"; nothing when the click is refused.
std::optional<std::string> after_convert(const std::string& box) {
    const text::marks_outcome outcome = text::convert_marks(box);
    if (std::holds_alternative<text::too_many_colours>(outcome)) return std::nullopt;
    const auto& converted = std::get<text::converted_marks>(outcome);
    return converted.changed ? converted.result : box;
}

// What the window leaves in the box for a code page 932 file.
std::optional<std::string> window_result(std::string_view file, cli::conversion what) {
    const std::optional<std::string> lines = text::file_lines(file);
    if (!lines) return std::string();
    if (what == cli::conversion::marks_only) return after_convert(*lines);
    const std::string html = text::convert_line_breaks(*lines);
    if (what == cli::conversion::breaks_only) return html;
    return after_convert(html);
}

// 亜, which is no mark, no colour name and no blank.
constexpr std::string_view placeholder = "\x88\x9F";

// A character of the mark table: the marks, the blank and the colour names.
bool is_read_code(std::string_view code) {
    for (const text::mark_character& c : text::mark_table) {
        if (c.cp932 == code) return true;
    }
    return false;
}

// UTF-8 by way of code page 932, one character at a time: ASCII and the characters that the
// conversion reads as their codes, every other character as the placeholder, which takes the
// character back afterwards.
std::optional<std::string> utf8_by_placeholders(std::string_view utf8, cli::conversion what) {
    const std::optional<std::string> lines = text::file_lines(utf8);
    if (!lines) return std::string();
    const std::u16string units = *text::utf8_to_utf16(*lines);
    std::string code_text;
    std::vector<std::u16string> others;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::size_t length = units[i] >= 0xD800 && units[i] <= 0xDBFF ? 2 : 1;
        const std::u16string character = units.substr(i, length);
        i += length - 1;
        const auto code = platform::utf16_to_cp932_exact(character);
        if (character[0] < 0x80) {
            code_text += static_cast<char>(character[0]);
        } else if (code && is_read_code(*code)) {
            code_text += *code;
        } else {
            code_text += placeholder;
            others.push_back(character);
        }
    }
    const std::optional<std::string> converted = window_result(code_text, what);
    if (!converted) return std::nullopt;
    std::u16string back;
    std::size_t next = 0;
    for (std::size_t at = 0; at < converted->size();) {
        const std::size_t length = text::character_length_at(*converted, at);
        const std::string_view character = std::string_view(*converted).substr(at, length);
        at += length;
        if (character == placeholder) {
            back += others[next++];
        } else {
            back += platform::cp932_to_utf16(character);
        }
    }
    FUZZ_CHECK(next == others.size());
    return text::utf16_to_utf8(back);
}

std::string as_utf8(std::string_view cp932) {
    return text::utf16_to_utf8(platform::cp932_to_utf16(cp932));
}

constexpr std::string_view alphabet[] = {
    "［",
    "］",
    "＃",
    "＋",
    "　",
    "青",
    "赤",
    "桃",
    "緑",
    "水",
    "黄",
    "本",
    "ｶ",
    "😀",
    "𠮷",
    "〜",
    "～",
    "〓",
    "é",
    "\xEF\xBB\xBF",
    "a",
    " ",
    "<BR>",
    "<br>",
    "<",
    "\r",
    "\n",
    "\r\n",
    std::string_view("\0", 1),
    "\x1A",
    "\x82",
    "\xFF\xFE",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    cli::options chosen;
    chosen.what = static_cast<cli::conversion>(data[0] % 3);
    constexpr cli::input_encoding encodings[] = {
        cli::input_encoding::cp932, cli::input_encoding::utf8, cli::input_encoding::detected};
    chosen.encoding = encodings[(data[0] >> 2) % 3];
    const bool from_alphabet = (data[0] & 0x10) != 0;
    cli::conversion_settings settings;
    settings.workers = (data[0] & 0x20) != 0 ? 2 : 1;
    settings.threads_from = 0;
    settings.piece_size = data[1] == 0 ? std::numeric_limits<std::size_t>::max() : data[1];
    // The output held, or the input read twice.
    settings.reread_held = (data[0] & 0x40) != 0;
    if (settings.reread_held) settings.hold_limit = 0;

    std::string input;
    if (from_alphabet) {
        for (std::size_t i = 2; i < size; ++i) input += alphabet[data[i] % std::size(alphabet)];
    } else {
        input.assign(reinterpret_cast<const char*>(data) + 2, size - 2);
    }

    const cli::converted done = cli::run_conversion(input, chosen, settings);
    if (done.status != cli::success) {
        FUZZ_CHECK(done.pieces.empty() && done.output().empty() && !done.message.empty());
    } else {
        FUZZ_CHECK(done.message.empty());
    }
    // A warning where, and only where, the encoding is found, and found to be code page 932 for
    // a text that is nearly UTF-8, and it matters: Execute alone gives the same either way.
    const bool nearly_utf8 = chosen.encoding == cli::input_encoding::detected &&
                             chosen.what != cli::conversion::breaks_only &&
                             text::detect_encoding(input).encoding == text::file_encoding::cp932 &&
                             !text::utf8_to_utf16(input).has_value() &&
                             text::measure_utf8(input).mostly_utf8();
    if (done.status != cli::bad_input) FUZZ_CHECK(done.warning.empty() != nearly_utf8);
    // Pieces and workers change nothing.
    cli::conversion_settings whole;
    whole.piece_size = std::numeric_limits<std::size_t>::max();
    const cli::converted at_once = cli::run_conversion(input, chosen, whole);
    FUZZ_CHECK(at_once.status == done.status && at_once.output() == done.output() &&
               at_once.message == done.message && at_once.warning == done.warning);

    // The encoding, given or found, and the text in it.
    std::string_view text = input;
    text::file_encoding encoding = text::file_encoding::cp932;
    switch (chosen.encoding) {
        case cli::input_encoding::cp932:
            break;
        case cli::input_encoding::utf8:
            encoding = text::file_encoding::utf8;
            if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
            break;
        case cli::input_encoding::detected: {
            const text::detected_encoding found = text::detect_encoding(input);
            encoding = found.encoding;
            text.remove_prefix(found.mark_length);
            break;
        }
    }

    std::optional<std::string> expected;
    if (encoding == text::file_encoding::cp932) {
        expected = window_result(text, chosen.what);
    } else {
        std::string utf8(text);
        if (encoding != text::file_encoding::utf8) {
            // UTF-16 is UTF-8 to the converter, where it is well-formed.
            const std::u16string units = text::decode_unicode(text, encoding);
            const bool odd = text.size() % 2 != 0;
            const std::string back = text::utf16_to_utf8(units);
            if (odd || text::utf8_to_utf16(back) != units) {
                FUZZ_CHECK(done.status == cli::bad_input);
                FUZZ_CHECK(
                    done.message.starts_with("bidloom-convert: the input is not UTF-16 at line "));
                return 0;
            }
            utf8 = back;
        }
        const auto units = text::utf8_to_utf16(utf8);
        if (!units) {
            FUZZ_CHECK(done.status == cli::bad_input);
            FUZZ_CHECK(
                done.message.starts_with("bidloom-convert: the input is not UTF-8 at line "));
            return 0;
        }
        expected = utf8_by_placeholders(utf8, chosen.what);
        // Where code page 932 holds the text, its conversion gives the same.
        if (const auto held = platform::utf16_to_cp932_exact(*units)) {
            cli::options as_cp932 = chosen;
            as_cp932.encoding = cli::input_encoding::cp932;
            const cli::converted by_cp932 = cli::run_conversion(*held, as_cp932, settings);
            FUZZ_CHECK(by_cp932.status == done.status);
            FUZZ_CHECK(as_utf8(by_cp932.output()) == done.output());
        }
    }
    if (!expected) {
        FUZZ_CHECK(done.status == cli::too_many_colours);
        return 0;
    }
    FUZZ_CHECK(done.status == cli::success);
    FUZZ_CHECK(done.output() == *expected);
    return 0;
}
