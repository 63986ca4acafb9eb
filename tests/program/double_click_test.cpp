// Which input runs which handler: double-clicks, labels without handlers, hidden labels, typing and
// closing the window.

#include "tests/program/program_fixture.hpp"

namespace bidloom::testing {
namespace {

using input = program_test;

TEST_F(input, a_double_click_on_the_length_makes_two_updates) {
    window.seller.double_click("T_CTDAY");
    run();
    EXPECT_EQ(window.text("T_CTDAY"), sjis(u" 7日"));
}

// The closing bracket ends the colour in mid-line, so the rest of the sentence stays outside it.
TEST_F(input, a_double_click_on_convert_converts_twice_and_keeps_the_first_undo) {
    window.seller.type(sjis(u"［赤本日限り］の特価です。"));
    window.seller.press("BT_1");
    window.seller.double_click("T_CNVGO");
    std::string after_double_click;
    // Reads the box before the undo, since after run() only the restored marks are left to see.
    window.seller.meanwhile([&] { after_double_click = window.text("ED_FORM"); });
    window.seller.click("T_CNVNG");
    run();
    EXPECT_EQ(after_double_click,
              "<FONT COLOR=\"#FF0000\">" + sjis(u"本日限り</FONT>の特価です。") + "<BR>\r\n");
    // The second conversion found nothing to change, so Undo goes back to the marks.
    EXPECT_EQ(window.text("ED_FORM"), sjis(u"［赤本日限り］の特価です。") + "<BR>\r\n");
}

// The first click puts the marks back and uses up the undo, so the second must leave them as they
// are.
TEST_F(input, a_double_click_on_undo_undoes_once) {
    window.seller.type(sjis(u"＃太字＃"));
    window.seller.press("BT_1");
    window.seller.click("T_CNVGO");
    window.seller.double_click("T_CNVNG");
    run();
    EXPECT_EQ(window.text("ED_FORM"), sjis(u"＃太字＃") + "<BR>\r\n");
    // The run ends with the form's close query, so the event before it is the last one the seller
    // caused. Finding the double-click there shows that it did arrive and merely changed nothing.
    EXPECT_EQ(window.raised.back(), (raised_event{"MAINFORM", platform::event_kind::queryclose}));
    EXPECT_EQ(window.raised[window.raised.size() - 2],
              (raised_event{"T_CNVNG", platform::event_kind::dblclick}));
}

// A second window that gets no input supplies the expected captions, so the test need not spell
// them out. The edit box is checked apart from them because typing does change it.
TEST_F(input, clicks_on_the_other_labels_and_typing_run_nothing) {
    memory_window untouched;
    app_run(untouched);

    window.seller.type("typed");
    for (const char* label : {"T_MSG", "T_TODAY", "T_EDDAY", "T_END"}) {
        window.seller.double_click(label);
    }
    run();
    EXPECT_EQ(window.text("ED_FORM"), "typed");
    EXPECT_EQ(window.title(), untouched.title());
    for (const char* control :
         {"BT_1", "BT_2", "BT_3", "T_MSG", "T_TODAY", "T_EDDAY", "T_CTDAY", "T_END"}) {
        EXPECT_EQ(window.text(control), untouched.text(control)) << control;
    }
    EXPECT_TRUE(window.questions.empty());
}

// The convert label is clicked before BT_1 shows it and the undo label after BT_2 has hidden it
// again. A conversion would have left tags in the box; BT_2 also takes back the terminator that
// BT_1 added.
TEST_F(input, hidden_labels_cannot_be_clicked) {
    window.seller.type(sjis(u"＃太字＃"));
    window.seller.click("T_CNVGO");
    window.seller.press("BT_1");
    window.seller.press("BT_2");
    window.seller.click("T_CNVNG");
    run();
    EXPECT_EQ(window.text("ED_FORM"), sjis(u"＃太字＃"));
    EXPECT_EQ(window.title(), text_mode_title());
}

TEST_F(input, closing_the_window_in_html_mode_ends_at_once_without_files) {
    window.seller.type(sjis(u"＋大特価"));
    window.seller.press("BT_1");
    window.seller.click("T_CNVGO");
    window.seller.close();
    // In HTML mode this press would confirm: write both files, fill the clipboard and ask a
    // question. Coming after the close, it must do none of that.
    window.seller.press("BT_1");
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(window.form_exists());
    EXPECT_TRUE(window.questions.empty());
    EXPECT_FALSE(file("bdl_text.txt").has_value());
    EXPECT_FALSE(file("bdl_html.txt").has_value());
    EXPECT_FALSE(system.clipboard.has_value());
}

}  // namespace
}  // namespace bidloom::testing
