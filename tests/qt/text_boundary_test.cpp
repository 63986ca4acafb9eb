/*
 * Checks the conversions between the program's code page 932 bytes and the UTF-16 texts that Qt's
 * widgets hold. One table drives the edit box both ways, from bytes to the text put in and from
 * Qt's raw text back to the same bytes; captions, titles and NUL bytes have tests of their own.
 */
#include "platform/qt/text_boundary.hpp"

#include <gtest/gtest.h>

#include "platform/codepage/codepage.hpp"
#include "text/testing/cp932.hpp"

namespace bidloom::platform::qt {
namespace {

using testing::cp932;

struct edit_box_case {
    const char* name;
    const char* readable;   // the program's bytes, in the notation of cp932()
    std::u16string widget;  // what QPlainTextEdit::setPlainText is given
    std::u16string raw;     // what toRawText then gives back
};

// A CR LF pair is one break, a CR or LF alone a visible sign: in cr_before_cr_lf the bytes CR CR
// LF become U+240D and then one break.
const edit_box_case edit_box_cases[] = {
    edit_box_case{"empty", "", u"", u""},
    edit_box_case{"two_lines", "a⏎␊b", u"a\nb", u"a\u2029b"},
    edit_box_case{"final_line_break", "a⏎␊", u"a\n", u"a\u2029"},
    edit_box_case{"empty_lines", "⏎␊⏎␊", u"\n\n", u"\u2029\u2029"},
    edit_box_case{"lone_lf", "x␊y", u"x\u240Ay", u"x\u240Ay"},
    edit_box_case{"lone_cr", "x⏎y", u"x\u240Dy", u"x\u240Dy"},
    edit_box_case{"lone_lf_then_lone_cr", "␊⏎", u"\u240A\u240D", u"\u240A\u240D"},
    edit_box_case{"cr_before_cr_lf", "⏎⏎␊", u"\u240D\n", u"\u240D\u2029"},
    edit_box_case{"second_bytes_5c", "ソ表～", u"\u30BD\u8868\uFF5E", u"\u30BD\u8868\uFF5E"}};

TEST(edit_box_texts, become_paragraphs_and_come_back) {
    for (const edit_box_case& c : edit_box_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(edit_box_text(cp932(c.readable)), c.widget);
        EXPECT_EQ(edit_box_bytes(c.raw), cp932(c.readable));
    }
}

TEST(edit_box_bytes, what_the_box_draws_as_a_line_break_is_a_line_break) {
    EXPECT_EQ(edit_box_bytes(u"a\nb"), "a\r\nb");
    EXPECT_EQ(edit_box_bytes(u"a\u2028b\u2029c"), "a\r\nb\r\nc");
}

TEST(edit_box_text, a_nul_byte_ends_the_text) {
    // The length is given because a bare literal would already stop at its NUL.
    EXPECT_EQ(edit_box_text(std::string("ab\0c\r\nd", 7)), u"ab");
    EXPECT_EQ(caption_text(std::string("x\0y", 3)), u"x");
}

TEST(captions, break_lines_with_one_line_feed) {
    EXPECT_EQ(caption_text(cp932("日⏎␊数")), u"\u65E5\n\u6570");
    EXPECT_EQ(caption_bytes(u"\u65E5\n\u6570"), cp932("日⏎␊数"));
}

TEST(window_titles, keep_a_literal_placeholder) {
    for (const std::u16string title : {u"", u"[*]", u"a[*][*]b", u"[*", u"[*]]"}) {
        EXPECT_EQ(unescape_window_title(escape_window_title(title)), title);
    }
    // The round trips above would also pass if neither function changed anything; this pins the
    // doubled form itself.
    EXPECT_EQ(escape_window_title(u"a[*]b"), u"a[*][*]b");
}

}  // namespace
}  // namespace bidloom::platform::qt
