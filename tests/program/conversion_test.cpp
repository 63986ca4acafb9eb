// The handler of the inline-mark conversion: what reaches the edit box, the message and the undo.

#include "tests/program/program_fixture.hpp"

namespace bidloom::testing {
namespace {

using conversion = program_test;

// The first line of the edited text could be converted on its own, but the six colour marks in the
// second refuse the whole text, so the box keeps both lines as typed. The undo then goes back past
// the refused text to what stood before the first conversion.
TEST_F(conversion, a_refused_line_changes_nothing_and_keeps_the_earlier_undo) {
    const std::string six = sjis(u"［赤1］［青2］［桃3］［緑4］［水5］［黄6］");
    window.seller.type(sjis(u"＃一＃"));
    window.seller.press("BT_1");
    window.seller.click("T_CNVGO");
    const std::string edited = sjis(u"＃二＃") + "<BR>\r\n" + six + "<BR>\r\n";
    window.seller.type(edited);
    window.seller.click("T_CNVGO");
    std::string message, edit_box;
    // run() plays the seller's steps, so this reads message and box between the refused conversion
    // and the undo, which changes both.
    window.seller.meanwhile([&] {
        message = window.text("T_MSG");
        edit_box = window.text("ED_FORM");
    });
    window.seller.click("T_CNVNG");
    run();
    EXPECT_EQ(message, sjis(u"ERROR! ［色～］の使用は１行５個までです。"));
    EXPECT_EQ(edit_box, edited);
    EXPECT_EQ(window.text("ED_FORM"), sjis(u"＃一＃") + "<BR>\r\n");
    EXPECT_EQ(window.text("T_MSG"), sjis(u"内容を確認して下さい。ｸﾘｯﾌﾟﾎﾞｰﾄﾞに転送します。"));
}

TEST_F(conversion, a_text_without_marks_is_left_alone_but_the_message_is_set) {
    // The marks have no closing brackets: six openings in one line are enough for the refusal.
    const std::string six = sjis(u"［赤1［青2［桃3［緑4［水5［黄6");
    window.seller.type(six);
    window.seller.press("BT_1");
    window.seller.click("T_CNVGO");  // refused: the error message shows
    window.seller.type(sjis(u"＃＃"));
    window.seller.click("T_CNVGO");
    window.seller.click("T_CNVNG");
    run();
    // Nothing was converted, so the edit box keeps the text without a terminator and there is
    // nothing to undo.
    EXPECT_EQ(window.text("ED_FORM"), sjis(u"＃＃"));
    EXPECT_EQ(window.text("T_MSG"), sjis(u"内容を確認して下さい。ｸﾘｯﾌﾟﾎﾞｰﾄﾞに転送します。"));
}

// The mark is never closed, so the colour ends with the line, before its terminator. Typing after
// BT_1 leaves out the terminator BT_1 would have added; the undo text has it as well and so
// differs from what was typed.
TEST_F(conversion, a_text_without_terminator_gets_one_in_the_result_and_the_undo) {
    window.seller.press("BT_1");
    window.seller.type(sjis(u"［赤赤字"));
    window.seller.click("T_CNVGO");
    std::string converted;
    window.seller.meanwhile([&] { converted = window.text("ED_FORM"); });
    window.seller.click("T_CNVNG");
    run();
    EXPECT_EQ(converted, "<FONT COLOR=\"#FF0000\">" + sjis(u"赤字") + "</FONT><BR>\r\n");
    EXPECT_EQ(window.text("ED_FORM"), sjis(u"［赤赤字") + "<BR>\r\n");
}

// Without any text no terminator is added, unlike for the unterminated line above.
TEST_F(conversion, an_empty_edit_box_stays_empty) {
    window.seller.press("BT_1");
    window.seller.click("T_CNVGO");
    run();
    EXPECT_EQ(window.text("ED_FORM"), "");
    EXPECT_EQ(window.text("T_MSG"), sjis(u"内容を確認して下さい。ｸﾘｯﾌﾟﾎﾞｰﾄﾞに転送します。"));
}

}  // namespace
}  // namespace bidloom::testing
