// The HTML that the preview shows: in TEXT mode what Execute and one 変換 would make of the box,
// without touching it; in HTML mode the box as it stands.

#include "tests/program/program_fixture.hpp"

namespace bidloom::testing {
namespace {

using preview = program_test;

struct seen {
    std::string preview_html, edit_box, title, message;
};

seen look(const memory_window& window) {
    return {window.preview_html(), window.text("ED_FORM"), window.title(), window.text("T_MSG")};
}

TEST_F(preview, text_mode_shows_what_execute_and_one_conversion_give_and_changes_nothing) {
    const std::string typed = lines(sjis(u"＋［赤本日限り］の＃特価＃\n\n　送料無料"));
    window.seller.type(typed);
    seen before, again, converted;
    window.seller.meanwhile([&] { before = look(window); });
    window.seller.meanwhile([&] { again = look(window); });
    window.seller.press("BT_1");
    window.seller.click("T_CNVGO");
    window.seller.meanwhile([&] { converted = look(window); });
    run();
    // The preview is what the two buttons then wrote into the box.
    EXPECT_EQ(before.preview_html, converted.edit_box);
    EXPECT_EQ(before.preview_html,
              sjis(u"<BIG><FONT COLOR=\"#FF0000\">本日限り</FONT>の<B>特価</B></BIG><BR>\r\n"
                   u"<BR>\r\n"
                   u"　送料無料<BR>\r\n"));
    // Asking changed neither the box, nor the mode, nor the message, nor the next answer.
    EXPECT_EQ(before.edit_box, typed);
    EXPECT_EQ(before.title, text_mode_title());
    EXPECT_EQ(again.edit_box, typed);
    EXPECT_EQ(again.preview_html, before.preview_html);
    EXPECT_EQ(again.message, before.message);
}

TEST_F(preview, text_mode_shows_execute_alone_where_a_conversion_changes_nothing_or_is_refused) {
    const std::string six = sjis(u"［赤1［青2［桃3［緑4［水5［黄6");
    std::vector<seen> looks;
    for (const std::string& typed : {six, lines(sjis(u"＃＃\na"))}) {
        window.seller.type(typed);
        window.seller.meanwhile([&] { looks.push_back(look(window)); });
    }
    run();
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_EQ(looks[0].preview_html, six + "<BR>\r\n");
    EXPECT_EQ(looks[0].edit_box, six);
    EXPECT_NE(looks[0].message, sjis(u"ERROR! ［色～］の使用は１行５個までです。"))
        << "the refusal's message shows only when the seller converts";
    EXPECT_EQ(looks[1].preview_html, sjis(u"＃＃<BR>\r\na<BR>\r\n"));
}

TEST_F(preview, html_mode_shows_the_box_as_it_stands_marks_and_all) {
    window.seller.type(sjis(u"＃太字＃"));
    window.seller.press("BT_1");
    seen executed, edited;
    window.seller.meanwhile([&] { executed = look(window); });
    const std::string hand_edit = sjis(u"<b>手で</B>書いた＃太字＃<BR>\r\n");
    window.seller.type(hand_edit);
    window.seller.meanwhile([&] { edited = look(window); });
    run();
    EXPECT_EQ(executed.title, html_mode_title());
    EXPECT_EQ(executed.preview_html, sjis(u"＃太字＃<BR>\r\n"));
    EXPECT_EQ(edited.preview_html, hand_edit);
    EXPECT_EQ(edited.edit_box, hand_edit);
}

}  // namespace
}  // namespace bidloom::testing
