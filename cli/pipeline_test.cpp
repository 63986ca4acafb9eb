#include "cli/pipeline.hpp"

#include <gtest/gtest.h>

#include "platform/codepage.hpp"
#include "text/marks.hpp"
#include "text/testing/cp932.hpp"

namespace bidloom::cli {
namespace {

using testing::cp932;

options with(conversion what, input_encoding encoding = input_encoding::cp932) {
    options o;
    o.what = what;
    o.encoding = encoding;
    return o;
}

struct pipeline_case {
    conversion what;
    std::string input;
    std::string output;
};

TEST(Pipeline, EachConversionGivesTheEditBoxText) {
    const pipeline_case cases[] = {
        // Execute, then "変換".
        {conversion::execute_and_convert, cp932("＃a＃⏎␊＋b"),
         cp932("<B>a</B><BR>⏎␊<BIG>b</BIG><BR>⏎␊")},
        // Nothing converts: the Execute result stays, without an appended terminator.
        {conversion::execute_and_convert, cp932("＃＃"), cp932("＃＃<BR>⏎␊")},
        {conversion::execute_and_convert, "", ""},
        {conversion::breaks_only, cp932("＃a＃"), cp932("＃a＃<BR>⏎␊")},
        {conversion::breaks_only, "", ""},
        // The HTML-mode box and one click: a box without terminator gains one where marks convert,
        // and keeps its text where nothing does.
        {conversion::marks_only, cp932("［赤赤字"),
         cp932("<FONT COLOR=\"#FF0000\">赤字</FONT><BR>⏎␊")},
        {conversion::marks_only, cp932("plain"), cp932("plain")},
        {conversion::marks_only, "", ""},
        {conversion::marks_only, cp932("＃a＃"), cp932("<B>a</B><BR>⏎␊")},
    };
    for (const auto& c : cases) {
        const converted result = run_conversion(c.input, with(c.what));
        EXPECT_EQ(result.status, success) << result.message;
        EXPECT_EQ(testing::readable(result.bytes()), testing::readable(c.output))
            << testing::readable(c.input);
        EXPECT_EQ(result.message, "");
    }
}

TEST(Pipeline, TooManyColoursWriteNothingAndNameTheLine) {
    const std::string input = cp932("［赤ok⏎␊⏎␊［赤1［青2［桃3［緑4［水5［黄6⏎␊");
    const converted result = run_conversion(input, with(conversion::execute_and_convert));
    EXPECT_EQ(result.status, too_many_colours);
    EXPECT_EQ(result.bytes(), "");
    EXPECT_EQ(result.message, "bidloom-convert: line 3: " +
                                  platform::cp932_to_console(text::too_many_colours_message) +
                                  "\n");
    EXPECT_EQ(run_conversion(input, with(conversion::breaks_only)).status, success);
}

TEST(Pipeline, Utf8InAndOut) {
    const converted result = run_conversion(
        "\xEF\xBC\x83"
        "a\xEF\xBC\x83\r\n\xE8\xA1\x8C",  // ＃a＃ CR LF 行
        with(conversion::execute_and_convert, input_encoding::utf8));
    EXPECT_EQ(result.status, success);
    EXPECT_EQ(result.bytes(), "<B>a</B><BR>\r\n\xE8\xA1\x8C<BR>\r\n");
    // ～ (U+FF5E) is 81 60 in code page 932 and comes back as itself.
    EXPECT_EQ(
        run_conversion("\xEF\xBD\x9E", with(conversion::breaks_only, input_encoding::utf8)).bytes(),
        "\xEF\xBD\x9E<BR>\r\n");
}

TEST(Pipeline, Utf8ErrorsNameLineAndColumn) {
    struct bad_case {
        std::string input;
        std::string message;
    };
    const bad_case cases[] = {
        {"ab\r\nc\xE3\x80\x9C", "line 2, column 2: U+301C has no code in code page 932"},  // 〜
        {"\xE8\xA1\x8C\xF0\x9F\x98\x80", "line 1, column 2: U+1F600 has no code in code page 932"},
        {"x\ny\xC3\xA9", "line 2, column 2: U+00E9 has no code in code page 932"},
        {"ok\r\n\xE8\xA1\x8C\xFF", "the input is not UTF-8 at line 2, column 2"},
        {"\xE8\xA1", "the input is not UTF-8 at line 1, column 1"},
    };
    for (const auto& c : cases) {
        const converted result =
            run_conversion(c.input, with(conversion::execute_and_convert, input_encoding::utf8));
        EXPECT_EQ(result.status, bad_input);
        EXPECT_EQ(result.bytes(), "");
        EXPECT_EQ(result.message, "bidloom-convert: " + c.message + "\n");
    }
    // The same bytes as code page 932 are fine: they are taken as they are.
    EXPECT_EQ(run_conversion("\xE8\xA1", with(conversion::breaks_only)).bytes(),
              "\xE8\xA1<BR>\r\n");
}

}  // namespace
}  // namespace bidloom::cli
