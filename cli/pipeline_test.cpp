#include "cli/pipeline.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <variant>

#include "cli/blocks.hpp"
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
using testing::utf16_bytes;

constexpr conversion every_conversion[] = {conversion::execute_and_convert, conversion::breaks_only,
                                           conversion::marks_only};

options with(conversion what, input_encoding encoding = input_encoding::cp932) {
    options o;
    o.what = what;
    o.encoding = encoding;
    return o;
}

// Blocks of about `piece_size` bytes on `workers` threads, however short the input; the output
// held until the end, or the input read twice where `read_twice` (as bytes in memory are).
conversion_settings in_pieces(std::size_t piece_size, std::size_t workers = 1,
                              bool read_twice = false) {
    conversion_settings settings;
    settings.piece_size = piece_size;
    settings.workers = workers;
    settings.threads_from = 0;
    if (read_twice) settings.hold_limit = 0;
    settings.reread_held = read_twice;
    return settings;
}

const conversion_settings whole = in_pieces(std::numeric_limits<std::size_t>::max());

// Code page 932 as UTF-8, for texts that code page 932 holds.
std::string as_utf8(std::string_view bytes) {
    return text::utf16_to_utf8(platform::cp932_to_utf16(bytes));
}

// What the window leaves in the edit box: the file's lines, Execute, one click on "変換" (the text
// as it was where no mark converts); nothing where the click is refused.
std::optional<std::string> window_result(std::string_view file, conversion what) {
    const std::optional<std::string> lines = text::file_lines(file);
    if (!lines) return std::string();
    const std::string box =
        what == conversion::marks_only ? *lines : text::convert_line_breaks(*lines);
    if (what == conversion::breaks_only) return box;
    const text::marks_outcome outcome = text::convert_marks(box);
    if (std::holds_alternative<text::too_many_colours>(outcome)) return std::nullopt;
    const auto& converted = std::get<text::converted_marks>(outcome);
    return converted.changed ? converted.result : box;
}

TEST(Pipeline, EachConversionGivesTheEditBoxText) {
    struct pipeline_case {
        conversion what;
        std::string input;
        std::string output;
    };
    const pipeline_case cases[] = {
        // Execute, then "変換".
        {conversion::execute_and_convert, cp932("＃a＃⏎␊＋b"),
         cp932("<B>a</B><BR>⏎␊<BIG>b</BIG><BR>⏎␊")},
        // Nothing converts: the Execute result stays, without an appended terminator.
        {conversion::execute_and_convert, cp932("＃＃"), cp932("＃＃<BR>⏎␊")},
        {conversion::execute_and_convert, "", ""},
        // The file's lines: a lone LF and a lone CR end a line, NUL bytes and a last 1A go.
        {conversion::execute_and_convert, cp932("a␊＋b⏎c"),
         cp932("a<BR>⏎␊<BIG>b</BIG><BR>⏎␊c<BR>⏎␊")},
        {conversion::execute_and_convert, cp932("␀＃a␀＃␚"), cp932("<B>a</B><BR>⏎␊")},
        {conversion::execute_and_convert, cp932("␚"), ""},
        {conversion::breaks_only, cp932("＃a＃"), cp932("＃a＃<BR>⏎␊")},
        {conversion::breaks_only, cp932("a⏎⏎␊␚"), cp932("a<BR>⏎␊<BR>⏎␊")},
        {conversion::breaks_only, "", ""},
        // The HTML-mode box holds the file's lines, each with CR LF. One click: a box without
        // "<BR>" lines is one line of the conversion, which gains a terminator where marks
        // convert; where nothing converts, the box keeps its text.
        {conversion::marks_only, cp932("［赤赤字"),
         cp932("<FONT COLOR=\"#FF0000\">赤字⏎␊</FONT><BR>⏎␊")},
        {conversion::marks_only, cp932("plain"), cp932("plain⏎␊")},
        {conversion::marks_only, "", ""},
        {conversion::marks_only, cp932("＃a＃<BR>␊b"), cp932("<B>a</B><BR>⏎␊b⏎␊")},
        {conversion::marks_only, cp932("＃a＃<BR>⏎␊"), cp932("<B>a</B><BR>⏎␊")},
    };
    for (const auto& c : cases) {
        const converted result = run_conversion(c.input, with(c.what));
        EXPECT_EQ(result.status, success) << result.message;
        EXPECT_EQ(readable(result.output()), readable(c.output)) << readable(c.input);
        EXPECT_EQ(result.message, "");
        EXPECT_EQ(std::optional<std::string>(result.output()), window_result(c.input, c.what));
    }
}

// Listings whose lines go across the places where a piece may end: lead bytes at a line's end,
// which take the "<" of its terminator, "<BR>" lines and lines without, NUL bytes, lone CR and LF.
std::string cp932_listing() {
    std::string text;
    for (int i = 0; i < 6; ++i) {
        text += cp932("［赤a\\x82⏎␊b⏎␊＋c＃d＃␊\\x82\\x82⏎x<BR>⏎␊［青y<BR>␊＃z\\x82␀<BR>⏎␊");
        text += cp932("　＋大特価＃美品＃<BR>⏎［緑\\x88\\x9F\\x88⏎␊\\x88␀\\x9F<BR>␊⏎␊␀⏎");
    }
    return text + cp932("＃tail\\x82");
}

std::string utf8_listing() {
    std::string text;
    for (int i = 0; i < 6; ++i) {
        text += "\xEF\xBC\xBB\xE8\xB5\xA4\xE6\x9C\xAC\xE6\x97\xA5\r\n";    // ［赤本日
        text += "\xEF\xBC\x8B\xE5\xA4\xA7<BR>\n";                          // ＋大<BR>
        text += "\xEF\xBC\x83\xF0\x9F\x98\x80\xEF\xBC\x83<BR>\r";          // ＃😀＃<BR>
        text += std::string("\xE3\x80\x9C\0x<BR>\r\n\r\n", 11);            // 〜 NUL x<BR>
        text += "\xE3\x80\x80\xEF\xBC\x8B\xEF\xBD\xB6\xEF\xBE\x97";        // 　＋ｶﾗ
        text += "\xEF\xBC\xBD\xEF\xBC\xBB\xE9\xBB\x84\xF0\xA0\xAE\xB7\n";  // ］［黄𠮷
    }
    return text + "\xEF\xBC\x83tail";
}

TEST(Pipeline, TheOutputIsTheSameInEveryPieceSizeAndOnAnyNumberOfWorkers) {
    const std::pair<input_encoding, std::string> listings[] = {
        {input_encoding::cp932, cp932_listing()},
        {input_encoding::utf8, utf8_listing()},
    };
    for (const auto& [encoding, listing] : listings) {
        for (const conversion what : every_conversion) {
            const converted expected = run_conversion(listing, with(what, encoding), whole);
            ASSERT_EQ(expected.status, success) << expected.message;
            // The whole text converts as the window converts it.
            if (encoding == input_encoding::cp932) {
                EXPECT_EQ(std::optional<std::string>(expected.output()),
                          window_result(listing, what));
            } else {
                // Without the characters that code page 932 cannot hold, as the window does.
                std::string held_listing = listing;
                for (const std::string_view lacking :
                     {"\xF0\x9F\x98\x80", "\xF0\xA0\xAE\xB7", "\xE3\x80\x9C"}) {
                    for (std::size_t at = held_listing.find(lacking); at != std::string::npos;
                         at = held_listing.find(lacking)) {
                        held_listing.replace(at, lacking.size(), "\xE6\x9C\xAC");  // 本
                    }
                }
                const auto held =
                    platform::utf16_to_cp932_exact(*text::utf8_to_utf16(held_listing));
                ASSERT_TRUE(held);
                const auto by_cp932 = window_result(*held, what);
                ASSERT_TRUE(by_cp932);
                EXPECT_EQ(
                    readable(run_conversion(held_listing, with(what, encoding), whole).output()),
                    readable(as_utf8(*by_cp932)));
            }
            for (std::size_t piece_size = 1; piece_size <= 80; ++piece_size) {
                for (const std::size_t workers : {std::size_t{1}, std::size_t{3}}) {
                    const converted result =
                        run_conversion(listing, with(what, encoding),
                                       in_pieces(piece_size, workers, piece_size % 2 == 0));
                    ASSERT_EQ(result.status, success) << result.message;
                    ASSERT_EQ(readable(result.output()), readable(expected.output()))
                        << "piece size " << piece_size << ", conversion " << static_cast<int>(what);
                }
            }
        }
    }
}

TEST(Pipeline, TooManyColoursWriteNothingAndNameTheLineWhateverThePieces) {
    const std::string message =
        ": " + platform::cp932_to_console(text::too_many_colours_message) + "\n";
    struct refused_case {
        conversion what;
        input_encoding encoding;
        std::string input;
        std::size_t line;
    };
    const std::string six = "［赤1［青2［桃3［緑4［水5［黄6";
    // The line named is the file's line of the sixth colour mark, wherever the conversion's line
    // starts.
    const refused_case cases[] = {
        {conversion::execute_and_convert, input_encoding::cp932, cp932("［赤ok⏎␊⏎␊" + six + "⏎␊"),
         3},
        // A lead byte at a line's end joins the next line to it in the conversion.
        {conversion::execute_and_convert, input_encoding::cp932, cp932("a\\x82⏎␊b⏎c␊" + six), 4},
        {conversion::execute_and_convert, input_encoding::cp932,
         cp932("［赤1［青2［桃3\\x82⏎␊［緑4［水5［黄6"), 2},
        // Without "<BR>", the file's lines are one line of the conversion.
        {conversion::marks_only, input_encoding::cp932, cp932("a<BR>⏎␊b⏎␊c<BR>␊" + six), 4},
        {conversion::marks_only, input_encoding::cp932,
         cp932("a<BR>⏎␊［赤1［青2［桃3⏎␊b␊［緑4［水5⏎［黄6<BR>"), 5},
        {conversion::execute_and_convert, input_encoding::utf8,
         "x\r\ny\rz\n" + as_utf8(cp932(six)) + "\n", 4},
        {conversion::marks_only, input_encoding::utf8, "x<BR>\ny\nz\n" + as_utf8(cp932(six)), 4},
    };
    for (const auto& c : cases) {
        for (std::size_t piece_size = 1; piece_size <= 12; ++piece_size) {
            for (const std::size_t workers : {std::size_t{1}, std::size_t{2}}) {
                const converted result =
                    run_conversion(c.input, with(c.what, c.encoding),
                                   in_pieces(piece_size, workers, piece_size % 2 == 0));
                EXPECT_EQ(result.status, too_many_colours);
                EXPECT_EQ(result.output(), "");
                EXPECT_EQ(result.message,
                          "bidloom-convert: line " + std::to_string(c.line) + message)
                    << readable(c.input) << ", piece size " << piece_size;
            }
        }
        EXPECT_EQ(run_conversion(c.input, with(conversion::breaks_only, c.encoding)).status,
                  success);
    }
}

TEST(Pipeline, Utf8KeepsEveryCharacterAsItCame) {
    struct utf8_case {
        conversion what;
        std::string input;
        std::string output;
    };
    const utf8_case cases[] = {
        {conversion::execute_and_convert,
         "\xEF\xBC\x83"
         "a\xEF\xBC\x83\r\n\xE8\xA1\x8C",  // ＃a＃ CR LF 行
         "<B>a</B><BR>\r\n\xE8\xA1\x8C<BR>\r\n"},
        // 😀 𠮷 〜 é, which code page 932 cannot hold, and ～, which it can.
        {conversion::execute_and_convert,
         "\xEF\xBC\xBB\xE8\xB5\xA4\xF0\x9F\x98\x80\xF0\xA0\xAE\xB7\xEF\xBC\xBD\xE3\x80\x9C\xC3\xA9",
         "<FONT "
         "COLOR=\"#FF0000\">\xF0\x9F\x98\x80\xF0\xA0\xAE\xB7</FONT>\xE3\x80\x9C\xC3\xA9<BR>\r\n"},
        {conversion::breaks_only, "\xEF\xBD\x9E", "\xEF\xBD\x9E<BR>\r\n"},
        // The byte-order mark is no text, and is not written back.
        {conversion::breaks_only, "\xEF\xBB\xBF\xE3\x80\x9C\n", "\xE3\x80\x9C<BR>\r\n"},
        {conversion::marks_only, "\xEF\xBB\xBF\xEF\xBC\x83\xF0\x9F\x98\x80\xEF\xBC\x83<BR>\n",
         "<B>\xF0\x9F\x98\x80</B><BR>\r\n"},
        {conversion::marks_only, "\xEF\xBB\xBF", ""},
    };
    for (const auto& c : cases) {
        for (const input_encoding encoding : {input_encoding::utf8, input_encoding::detected}) {
            const converted result = run_conversion(c.input, with(c.what, encoding));
            EXPECT_EQ(result.status, success) << result.message;
            EXPECT_EQ(result.output(), c.output) << c.input;
        }
    }
}

TEST(Pipeline, TheEncodingIsFoundFromTheBytes) {
    struct found_case {
        std::string input;
        std::string output;
    };
    // ＃本＃ and 〜 in each encoding; ASCII alone is code page 932, and the same bytes as UTF-8.
    const std::string utf8_text = "\xEF\xBC\x83\xE6\x9C\xAC\xEF\xBC\x83\n\xE3\x80\x9C";
    const std::string utf8_result = "<B>\xE6\x9C\xAC</B><BR>\r\n\xE3\x80\x9C<BR>\r\n";
    const std::u16string utf16_text = u"\uFF03\u672C\uFF03\n\u301C";
    const found_case cases[] = {
        {utf8_text, utf8_result},
        {"\xEF\xBB\xBF" + utf8_text, utf8_result},
        {utf16_bytes(utf16_text, true), utf8_result},
        {utf16_bytes(utf16_text, false), utf8_result},
        {cp932("＃本＃␊～"), cp932("<B>本</B><BR>⏎␊～<BR>⏎␊")},
        {"plain\n", "plain<BR>\r\n"},
        // Well-formed UTF-8 at first and code page 932 further on: code page 932 from the start.
        {std::string(300, 'a') + "\n\xC3\xA9\n" + cp932("＃本＃"),
         std::string(300, 'a') + "<BR>\r\n\xC3\xA9<BR>\r\n" + cp932("<B>本</B><BR>⏎␊")},
        // A mark decides, whatever follows.
        {"\xEF\xBB\xBF", ""},
        {utf16_bytes(u"", true), ""},
    };
    for (const auto& c : cases) {
        for (const std::size_t piece_size : {std::size_t{8}, std::size_t{256} << 10}) {
            const converted result = run_conversion(
                c.input, with(conversion::execute_and_convert, input_encoding::detected),
                in_pieces(piece_size, 2));
            EXPECT_EQ(result.status, success) << result.message;
            EXPECT_EQ(readable(result.output()), readable(c.output)) << readable(c.input);
        }
    }
}

TEST(Pipeline, InputNotInItsEncodingNamesLineAndColumn) {
    struct bad_case {
        input_encoding encoding;
        std::string input;
        std::string message;
    };
    const std::string six = as_utf8(cp932("［赤1［青2［桃3［緑4［水5［黄6"));
    const bad_case cases[] = {
        {input_encoding::utf8, "ok\r\n\xE8\xA1\x8C\xFF",
         "the input is not UTF-8 at line 2, column 2"},
        {input_encoding::utf8, "\xE8\xA1", "the input is not UTF-8 at line 1, column 1"},
        {input_encoding::utf8, "a\rb\nc\xC3\xA9\xC3", "the input is not UTF-8 at line 3, column 3"},
        {input_encoding::utf8, "\xEF\xBB\xBFx\xED\xA0\x80",
         "the input is not UTF-8 at line 1, column 2"},
        // The whole input is read before it is converted: a fault after a refused line comes
        // first.
        {input_encoding::utf8, six + "\n" + std::string(40, 'x') + "\n\x80",
         "the input is not UTF-8 at line 3, column 1"},
        // With a mark, the encoding is the mark's.
        {input_encoding::detected, "\xEF\xBB\xBF\xE3\x80\x9C\n\xFF",
         "the input is not UTF-8 at line 2, column 1"},
        {input_encoding::detected, utf16_bytes(u"a\r\nb\xD800", true),
         "the input is not UTF-16 at line 2, column 2"},
        {input_encoding::detected, utf16_bytes(u"\xDC00", false),
         "the input is not UTF-16 at line 1, column 1"},
        {input_encoding::detected, utf16_bytes(u"\U0001F600x", false) + "y",
         "the input is not UTF-16 at line 1, column 3"},
    };
    for (const auto& c : cases) {
        for (const conversion what : every_conversion) {
            for (const bool read_twice : {false, true}) {
                const converted result =
                    run_conversion(c.input, with(what, c.encoding), in_pieces(16, 2, read_twice));
                EXPECT_EQ(result.status, bad_input) << readable(c.input);
                EXPECT_EQ(result.output(), "");
                EXPECT_EQ(result.message, "bidloom-convert: " + c.message + "\n");
            }
        }
    }
    // The same bytes as code page 932 are fine: they are taken as they are.
    EXPECT_EQ(run_conversion("\xE8\xA1", with(conversion::breaks_only)).output(),
              "\xE8\xA1<BR>\r\n");
    EXPECT_EQ(run_conversion("\xE8\xA1", with(conversion::breaks_only, input_encoding::detected))
                  .output(),
              "\xE8\xA1<BR>\r\n");
}

// The limit is on each line of the conversion, its bytes before its terminator, wherever the
// blocks and pieces fall: a line of the limit's length is held, one byte more is refused.
TEST(Pipeline, TheLineLimitIsMeasuredOnTheLine) {
    constexpr std::size_t limit = 40;
    const std::string at_limit(limit, 'x');
    const std::string over_limit(limit + 1, 'x');
    struct limit_case {
        conversion what;
        std::string input;
        bool refused;
    };
    const limit_case cases[] = {
        // The last line after a short one, with and without its line end.
        {conversion::execute_and_convert, "short\n" + at_limit, false},
        {conversion::execute_and_convert, "short\n" + at_limit + "\r\n", false},
        {conversion::breaks_only, "a\nb\n" + at_limit + "\nc", false},
        {conversion::execute_and_convert, over_limit + "\n", true},
        {conversion::execute_and_convert, "short\r\n" + over_limit, true},
        {conversion::breaks_only, "a\n" + over_limit + "\nb\n", true},
        // Many short lines make no long one.
        {conversion::execute_and_convert,
         [] {
             std::string lines;
             for (int i = 0; i < 40; ++i) lines += "line\r\n";
             return lines;
         }(),
         false},
        // The HTML's line ends with "<BR>", which is no part of it; without "<BR>" the file's
        // lines are one line of the conversion.
        {conversion::marks_only, "a<BR>\n" + at_limit + "<BR>\r\nb<BR>", false},
        {conversion::marks_only, "a<BR>\n" + over_limit + "<BR>\r\nb<BR>", true},
        {conversion::marks_only, std::string(19, 'x') + "\r\n" + std::string(19, 'y') + "<BR>\n",
         false},
        {conversion::marks_only, std::string(20, 'x') + "\r\n" + std::string(19, 'y') + "<BR>\n",
         true},
    };
    for (const auto& c : cases) {
        for (std::size_t piece_size = 1; piece_size <= 50; piece_size += 7) {
            for (const std::size_t workers : {std::size_t{1}, std::size_t{3}}) {
                conversion_settings settings = in_pieces(piece_size, workers);
                settings.line_limit = limit;
                const converted result = run_conversion(c.input, with(c.what), settings);
                if (c.refused) {
                    EXPECT_EQ(result.status, bad_input) << c.input << ", piece size " << piece_size;
                    EXPECT_EQ(result.message,
                              "bidloom-convert: cannot read standard input: it holds a line of "
                              "more than 40 bytes, more than the converter holds\n");
                    EXPECT_EQ(result.output(), "");
                } else {
                    EXPECT_EQ(result.status, success)
                        << c.input << ", piece size " << piece_size << ": " << result.message;
                    EXPECT_EQ(result.output(), run_conversion(c.input, with(c.what)).output());
                }
            }
        }
    }
}

// A text that is UTF-8 but for a stray byte is read as code page 932, with a warning that names
// the stray byte; text of code page 932 gives none.
TEST(Pipeline, NearlyUtf8IsReadAsCodePage932WithAWarning) {
    struct nearly_case {
        std::string input;
        std::string warning;  // empty: none
    };
    const std::string listing = "\xEF\xBC\x83\xE6\x9C\xAC\xEF\xBC\x83\n";  // ＃本＃
    const nearly_case cases[] = {
        {listing + "caf\xE9\n" + listing,
         "bidloom-convert: warning: the input is not UTF-8 at line 2, column 4, though most of it "
         "is; it is read as code page 932\n"},
        // Cut in the middle of a character, after a line with a lone CR.
        {listing + "a\rb" + listing + "\xE6\x9C",
         "bidloom-convert: warning: the input is not UTF-8 at line 4, column 1, though most of it "
         "is; it is read as code page 932\n"},
        {cp932("＃本＃␊日本語のテキスト"), ""},
        // Short code page 932 reads as sequences of two bytes by chance, never as Japanese.
        {cp932("［赤赤［青青"), ""},
        // A line of code page 932 whose bound alone says that it is no UTF-8, beside as many
        // bytes of UTF-8 as make the bound say "mostly" of the whole: the whole text is measured
        // (its 9 bytes in sequences of 20), and is not.
        {listing + "x\n" + cp932("ﾗaあいうえお"), ""},
        {"caf\xE9", ""},  // no UTF-8 at all
        {listing, ""},
    };
    for (const auto& c : cases) {
        for (const std::size_t piece_size : {std::size_t{5}, std::size_t{512} << 10}) {
            const converted result = run_conversion(
                c.input, with(conversion::execute_and_convert, input_encoding::detected),
                in_pieces(piece_size, 2));
            EXPECT_EQ(result.status, success) << result.message;
            EXPECT_EQ(result.warning, c.warning) << readable(c.input);
            EXPECT_EQ(result.message, "");
            // The conversion is what it would be without the warning.
            if (!c.warning.empty()) {
                EXPECT_EQ(result.output(),
                          run_conversion(c.input, with(conversion::execute_and_convert)).output());
            }
        }
        // An encoding given is taken as it is, without a warning; Execute alone gives the same in
        // both readings, and says nothing either.
        EXPECT_EQ(run_conversion(c.input, with(conversion::execute_and_convert)).warning, "");
        EXPECT_EQ(run_conversion(c.input, with(conversion::breaks_only, input_encoding::detected))
                      .warning,
                  "");
    }
}

// A source read a piece at a time, as a file is.
class read_source final : public byte_source {
  public:
    explicit read_source(std::string_view bytes) : bytes_(bytes) {}
    std::size_t size() const override { return bytes_.size(); }
    std::size_t read_at(std::size_t offset, char* into, std::size_t room) override {
        return bytes_.read_at(offset, into, room);
    }

  private:
    held_source bytes_;
};

// The share of a source read in pieces is that of the whole text, however the pieces cut its
// sequences, faults among them.
TEST(Pipeline, TheShareOfUtf8IsThatOfTheWholeSourceInAnyPieces) {
    const std::string text =
        "\xE8\xA1\x8C\xC3\xA9"
        "a\xF0\x9F\x98\x80\xE8\xA1\xE9\xA9\x80\x82\xA0" +
        cp932("［赤赤［青青") + "\xF4\x8F\xBF\xBF\xED\xA0\x80\xE8\xA1\x8C";
    const text::utf8_share all = text::measure_utf8(text);
    for (std::size_t piece = 1; piece <= text.size() + 1; ++piece) {
        read_source source(text);
        const text::utf8_share read = measure_utf8_of(source, piece);
        EXPECT_EQ(read.high_bytes, all.high_bytes) << piece;
        EXPECT_EQ(read.in_sequences, all.in_sequences) << piece;
        EXPECT_EQ(read.long_sequences, all.long_sequences) << piece;
    }
}

}  // namespace
}  // namespace bidloom::cli
