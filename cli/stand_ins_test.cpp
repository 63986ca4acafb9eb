#include "cli/stand_ins.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/codepage/codepage.hpp"
#include "text/line_breaks.hpp"
#include "text/listing_file.hpp"
#include "text/marks.hpp"
#include "text/testing/cp932.hpp"
#include "text/utf8.hpp"

namespace bidloom::cli {
namespace {

using testing::cp932;
using testing::readable;
using testing::utf8;

constexpr std::size_t none = std::string_view::npos;

struct stand_in_result {
    std::string text;
    std::vector<std::string> runs;
    std::size_t bad = none;
};

// Resolves each run to its own string, so that results can be compared by content and not by
// offset. If `bad` is not npos, text and runs hold only the part before the fault was met.
stand_in_result stand_in_lines(std::string_view bytes, std::string_view line_end) {
    text::byte_buffer out;
    std::vector<plain_run> runs;
    stand_in_result result;
    result.bad = append_stand_in_lines(bytes, line_end, out, runs);
    result.text = out.view();
    for (const plain_run& run : runs) result.runs.emplace_back(bytes.substr(run.begin, run.length));
    return result;
}

TEST(StandIns, ReadCharactersAreTheirOwnCodesInCodePage932) {
    for (const read_character& c : read_characters) {
        // The cast loses nothing, as each code point in the table fits one UTF-16 unit.
        const std::u16string unit(1, static_cast<char16_t>(c.code_point));
        EXPECT_EQ(text::utf16_to_utf8(unit), c.utf8);
        EXPECT_EQ(platform::utf16_to_cp932_exact(unit), std::optional<std::string>(c.cp932))
            << text::utf16_to_utf8(unit);
        EXPECT_NE(c.cp932, stand_in);
    }
    // The stand-in is a character of its own, 〓, and none that the conversion reads.
    EXPECT_EQ(platform::cp932_to_utf16(stand_in), u"\u3013");
    EXPECT_EQ(text::colour_names.find(stand_in), std::string_view::npos);
}

// The reference: one character after the other, by the rules of append_stand_in_lines.
stand_in_result reference_stand_ins(std::string_view bytes, std::string_view line_end) {
    stand_in_result result;
    const std::optional<std::string> lines = text::file_lines(bytes);
    // Where file_lines yields no text, the expected result is empty text, no runs and no fault.
    if (!lines) return result;
    // file_lines reads only ASCII, so its lines are UTF-8 where the text was.
    const std::u16string units = *text::utf8_to_utf16(*lines);
    std::string run;
    auto close_run = [&] {
        if (run.empty()) return;
        result.runs.push_back(run);
        result.text += stand_in;
        run.clear();
    };
    bool after_colour_mark = false;
    for (std::size_t i = 0; i < units.size(); ++i) {
        // A high surrogate takes the low one with it, so 😀 counts as one character of two units.
        // The input has passed utf8_to_utf16, so the pair is complete.
        const std::size_t length = units[i] >= 0xD800 && units[i] <= 0xDBFF ? 2 : 1;
        const std::u16string_view character(units.data() + i, length);
        i += length - 1;
        std::string_view code;
        for (std::size_t k = 0; k < read_characters.size(); ++k) {
            // The first five entries of read_characters are the marks and the blank, read
            // anywhere; from index 5 on come the colour names, read only right after ［. Reordering
            // that table breaks this test.
            if (character.size() == 1 && read_characters[k].code_point == character[0] &&
                (k < 5 || after_colour_mark)) {
                code = read_characters[k].cp932;
            }
        }
        // Set from the code just read, so it lasts for one character: in ［水水色 the first 水 is a
        // colour name and the second begins a run. A line end clears it too.
        after_colour_mark = code == text::colour_mark;
        // Must come before the ASCII branch, which would otherwise copy the CR as it is and leave
        // `line_end` out.
        if (character[0] == u'\r') {
            close_run();
            result.text += line_end;
            ++i;  // file_lines ends every line with CR LF
        } else if (character[0] < 0x80) {
            close_run();
            result.text += static_cast<char>(character[0]);
        } else if (!code.empty()) {
            close_run();
            result.text += code;
        } else {
            run += text::utf16_to_utf8(character);
        }
    }
    // No run can still be open here, because the CR LF that ends the last line has closed it.
    return result;
}

TEST(StandIns, EachRunOfPlainCharactersIsOneStandIn) {
    struct stand_in_case {
        std::string readable_utf8;
        std::string stand_ins;  // readable code page 932
        std::vector<std::string> runs;
    };
    // A 〓 in the input is a plain character like any other: it goes into a run and comes back from
    // there. In the last case a lone CR, a lone LF and CR LF each end a line, and the NUL after
    // them still makes one more, empty line.
    const stand_in_case cases[] = {
        {"", "", {}},
        {"␚", "", {}},
        {"本日⏎␊限り", "〓<BR>⏎␊〓<BR>⏎␊", {"本日", "限り"}},
        {"［赤本日］", "［赤〓］<BR>⏎␊", {"本日"}},
        // A colour name is read only right after ［, where a dropped NUL may stand between.
        {"赤い［青空", "〓［青〓<BR>⏎␊", {"赤い", "空"}},
        {"［␀赤x［⏎␊赤", "［赤x［<BR>⏎␊〓<BR>⏎␊", {"赤"}},
        {"［［黄", "［［黄<BR>⏎␊", {}},
        {"＃😀＃　＋ｶ", "＃〓＃　＋〓<BR>⏎␊", {"😀", "ｶ"}},
        {"é〜𠮷ABC〓", "〓ABC〓<BR>⏎␊", {"é〜𠮷", "〓"}},
        {"a⏎b␊c⏎␊␀", "a<BR>⏎␊b<BR>⏎␊c<BR>⏎␊<BR>⏎␊", {}},
    };
    for (const auto& c : cases) {
        const std::string bytes = utf8(c.readable_utf8);
        const stand_in_result result = stand_in_lines(bytes, text::line_terminator);
        EXPECT_EQ(result.bad, none) << c.readable_utf8;
        EXPECT_EQ(readable(result.text), readable(cp932(c.stand_ins))) << c.readable_utf8;
        EXPECT_EQ(result.runs, c.runs) << c.readable_utf8;
    }
    // The lines of the HTML-mode box end with CR LF alone.
    EXPECT_EQ(stand_in_lines(utf8("x<BR>␊y"), "\r\n").text, "x<BR>\r\ny\r\n");
}

// Stand-ins side by side as one: a NUL between two runs parts them in the bytes of the text, and
// the rules see one plain character as they see two.
stand_in_result joined(stand_in_result result) {
    stand_in_result out;
    std::size_t run = 0;
    bool after_stand_in = false;
    for (std::size_t at = 0; at < result.text.size();) {
        const std::size_t length = static_cast<unsigned char>(result.text[at]) < 0x80 ? 1 : 2;
        const std::string_view character = std::string_view(result.text).substr(at, length);
        at += length;
        if (character == stand_in) {
            if (after_stand_in) {
                out.runs.back() += result.runs[run++];
                continue;
            }
            out.runs.push_back(result.runs[run++]);
        }
        after_stand_in = character == stand_in;
        out.text += character;
    }
    return out;
}

// Texts of the characters that matter, in every mix, so that each kind of character falls at
// every place of the blocks that are read at once.
TEST(StandIns, MixedTextsAsOneCharacterAfterTheOther) {
    // Some pieces are near misses: （ and EF BC BA share their first two bytes with the marks, 。
    // and E3 80 83 with the full-width blank. The NUL needs its explicit length, or the view would
    // be empty.
    const std::string_view pieces[] = {
        "本",
        "の",
        "ｶ",
        "é",
        "😀",
        "〓",
        "［",
        "］",
        "＃",
        "＋",
        "　",
        "赤",
        "青",
        "a",
        " ",
        "<BR>",
        "\r",
        "\n",
        "\r\n",
        std::string_view("\0", 1),
        "（",
        "。",
        "\xEF\xBC\xBA",
        "\xE3\x80\x83",
        "\x1A",
    };
    // A fixed seed gives the same texts on every run. It must not be zero, since shifts and XORs
    // would then yield zero for ever.
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    auto next = [&](std::uint64_t bound) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state % bound;
    };
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        const std::uint64_t count = next(60);
        for (std::uint64_t i = 0; i < count; ++i) bytes += pieces[next(std::size(pieces))];
        for (const std::string_view line_end : {text::line_terminator, std::string_view("\r\n")}) {
            const stand_in_result result = stand_in_lines(bytes, line_end);
            ASSERT_EQ(result.bad, none);
            const stand_in_result expected = reference_stand_ins(bytes, line_end);
            const stand_in_result got = joined(result);
            ASSERT_EQ(readable(got.text), readable(expected.text)) << bytes;
            ASSERT_EQ(got.runs, expected.runs) << bytes;
            // And back: the lines of the UTF-8 text.
            const std::optional<std::string> lines = text::file_lines(bytes);
            std::string expected_lines;
            if (lines) {
                // file_lines already ends its lines with CR LF, so only the terminator with <BR>
                // needs a further conversion.
                expected_lines =
                    line_end == text::line_terminator ? text::convert_line_breaks(*lines) : *lines;
            }
            text::byte_buffer stand_ins;
            std::vector<plain_run> runs;
            append_stand_in_lines(bytes, line_end, stand_ins, runs);
            text::byte_buffer back;
            append_utf8(stand_ins.view(), bytes, runs, back);
            ASSERT_EQ(back.view(), expected_lines) << bytes;
        }
    }
}

TEST(StandIns, IllFormedUtf8IsFoundWhereUtf8ToUtf16FindsIt) {
    // Stray continuation bytes, overlong forms, surrogates, values above U+10FFFF, impossible lead
    // bytes, and sequences cut short or broken by ASCII.
    const std::string_view faults[] = {
        "\x80",
        "\xBF",
        "\xC0\xAF",
        "\xC1\xBF",
        "\xC2",
        "\xC2\x41",
        "\xE0\x80\x80",
        "\xE0\x9F\xBF",
        "\xED\xA0\x80",
        "\xED\xBF\xBF",
        "\xE8\xA1",
        "\xE8\x41\x8C",
        "\xEF\xBC",
        "\xF0\x8F\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "\xF0\x9F\x98",
        "\xFF",
    };
    for (std::size_t before = 0; before < 40; ++before) {
        for (const std::string_view fault : faults) {
            // Plain characters and ASCII before the fault, then a block's worth of text after it.
            std::string bytes;
            // The one-byte "a" after every six three-byte characters shifts the fault against the
            // blocks: with `before` at 8 it starts at byte 22, not 24.
            for (std::size_t i = 0; i < before; ++i) bytes += i % 7 == 6 ? "a" : "本";
            bytes += fault;
            // Begins with a lead byte, so a cut sequence such as E8 A1 is not completed by what
            // follows.
            bytes += "の本日限りの特価です";
            text::utf8_error expected{};
            // Without this check, a fault that the reference accepts would be compared with an
            // offset that was never set.
            ASSERT_FALSE(text::utf8_to_utf16(bytes, &expected));
            EXPECT_EQ(stand_in_lines(bytes, text::line_terminator).bad, expected.byte_offset)
                << readable(bytes);
        }
    }
}

std::string converted_utf8(std::string_view bytes) {
    text::byte_buffer lines;
    std::vector<plain_run> runs;
    EXPECT_EQ(append_stand_in_lines(bytes, text::line_terminator, lines, runs), none);
    text::byte_buffer marks;
    const auto outcome = text::convert_marks_into(lines.view(), marks);
    // std::get throws if the conversion ended in another outcome, which fails the test. The marks
    // buffer is read only if something changed; otherwise the lines themselves go back to UTF-8.
    const bool changed = std::get<text::marks_change>(outcome).changed;
    text::byte_buffer out;
    append_utf8(changed ? marks.view() : lines.view(), bytes, runs, out);
    return std::string(out.view());
}

TEST(StandIns, TheConvertedTextTakesBackItsCharacters) {
    // In the fourth case the second ＃ directly follows the first, so bold does not open, and 赤
    // after ］ is plain text.
    const std::pair<std::string, std::string> cases[] = {
        {"本日限り", "本日限り<BR>\r\n"},
        {"［赤😀〜］の𠮷", "<FONT COLOR=\"#FF0000\">😀〜</FONT>の𠮷<BR>\r\n"},
        {"　＋ｶﾗｰ＃黄＃", "　<BIG>ｶﾗｰ<B>黄</B></BIG><BR>\r\n"},
        {"＃＃］赤", "＃＃］赤<BR>\r\n"},
        {"［桃ピンク［水水色",
         "<FONT COLOR=\"#FF00FF\">ピンク</FONT><FONT COLOR=\"#3399FF\">水色</FONT><BR>\r\n"},
    };
    for (const auto& [input, output] : cases) EXPECT_EQ(converted_utf8(input), output) << input;

    // Long runs and many of them, copied back whole where sixteen bytes are copied at a time.
    std::string input;
    std::string output;
    for (int i = 0; i < 300; ++i) {
        // Only the length of `word` matters: 3 to 69 bytes, which makes runs of 1 to 23
        // characters, shorter and longer than a sixteen-byte copy.
        const std::string word(static_cast<std::size_t>(i % 23) * 3 + 3, 'x');
        std::string plain;
        for (std::size_t k = 0; k < word.size() / 3; ++k) plain += "本";
        input += "＃" + plain + "＃\n";
        output += "<B>" + plain + "</B><BR>\r\n";
    }
    EXPECT_EQ(converted_utf8(input), output);
}

}  // namespace
}  // namespace bidloom::cli
