// TEXT mode and HTML mode: what each button and the undo label does in each of them.

#include <functional>

#include "tests/program/program_fixture.hpp"

namespace bidloom::testing {
namespace {

using platform::answer;

// The last line "abc" has no line break of its own, yet html_text gives it "<BR>\r\n" like the
// line before it. The ＃ marks survive the step to HTML mode; only the conversion turns the pair
// into <B> and </B>, which is what tells converted_text from html_text.
const std::string typed_text = sjis(u"＃特価＃です") + "\r\nabc";
const std::string html_text = sjis(u"＃特価＃です") + "<BR>\r\nabc<BR>\r\n";
const std::string converted_text =
    "<B>" + sjis(u"特価") + "</B>" + sjis(u"です") + "<BR>\r\nabc<BR>\r\n";

// text and html are modes the program is still running in when the seller's actions are used up;
// ended means the event itself finished the program.
enum class next_state { text, html, ended };

// Checks everything that differs between the modes in one place, so a row that lands in a mode is
// held to all of it. BT_3 reads the same in both modes, and the two labels T_CNVGO and T_CNVNG
// show only in HTML mode.
void expect_presentation(const memory_window& window, bool html_mode) {
    if (html_mode) {
        EXPECT_EQ(window.title(), html_mode_title());
        EXPECT_EQ(window.text("T_MSG"), sjis(u"内容を確認して下さい。ｸﾘｯﾌﾟﾎﾞｰﾄﾞに転送します。"));
        EXPECT_EQ(window.text("BT_1"), sjis(u"確認"));
        EXPECT_EQ(window.text("BT_2"), sjis(u"[TEXT]戻す"));
    } else {
        EXPECT_EQ(window.title(), text_mode_title());
        EXPECT_EQ(window.text("T_MSG"), sjis(u"内容を入力して、「実行」を押して下さい。"));
        EXPECT_EQ(window.text("BT_1"), sjis(u"実行"));
        EXPECT_EQ(window.text("BT_2"), sjis(u"クリア"));
    }
    EXPECT_EQ(window.text("BT_3"), sjis(u"中止"));
    EXPECT_EQ(window.visible("T_CNVGO"), html_mode);
    EXPECT_EQ(window.visible("T_CNVNG"), html_mode);
}

// One row of the table: the starting mode, what the seller does there, and what must hold
// afterwards. The event only queues actions on the window; they take effect once the test calls
// run().
struct transition {
    const char* name;
    bool from_html;
    std::function<void(memory_window&)> event;
    next_state next;
    std::string edit_box_after;
};

class state_table : public program_test, public ::testing::WithParamInterface<transition> {};

TEST_P(state_table, moves_to_the_next_state) {
    const transition& row = GetParam();
    window.seller.type(typed_text);
    // Rows that start in HTML mode get there by pressing BT_1 on the same typed text, so their
    // starting box holds html_text, the result the row text_execute checks.
    if (row.from_html) window.seller.press("BT_1");
    row.event(window);

    EXPECT_EQ(run(), 0);

    // A program that ended on its own left its window open; otherwise the seller closed it.
    EXPECT_EQ(window.form_exists(), row.next == next_state::ended);
    // Ending the program does not change the mode, so an ended row is checked against the mode it
    // began in: html_cancel_yes must still show the HTML captions, text_cancel_yes the text ones.
    const bool html_mode =
        row.next == next_state::html || (row.next == next_state::ended && row.from_html);
    expect_presentation(window, html_mode);
    EXPECT_EQ(window.text("ED_FORM"), row.edit_box_after);
    EXPECT_TRUE(window.answers.empty()) << "a question was not asked";
    EXPECT_TRUE(window.notices.empty());
}

// The answer can be added after the press because nothing runs before run(); it is waiting there
// when the button's question comes up.
void press_and_answer(memory_window& window, const char* button, answer given) {
    window.seller.press(button);
    window.answers.push_back(given);
}

INSTANTIATE_TEST_SUITE_P(
    working_modes, state_table,
    ::testing::Values(transition{"text_execute", false, [](auto& w) { w.seller.press("BT_1"); },
                                 next_state::html, html_text},
                      transition{"text_clear", false, [](auto& w) { w.seller.press("BT_2"); },
                                 next_state::text, ""},
                      transition{"text_cancel_no", false,
                                 [](auto& w) { press_and_answer(w, "BT_3", answer::no); },
                                 next_state::text, typed_text},
                      transition{"html_confirm_no", true,
                                 [](auto& w) { press_and_answer(w, "BT_1", answer::no); },
                                 next_state::html, html_text},
                      transition{"html_back_to_text", true, [](auto& w) { w.seller.press("BT_2"); },
                                 next_state::text, typed_text},
                      transition{"html_cancel_no", true,
                                 [](auto& w) { press_and_answer(w, "BT_3", answer::no); },
                                 next_state::html, html_text},
                      transition{"html_convert", true, [](auto& w) { w.seller.click("T_CNVGO"); },
                                 next_state::html, converted_text},
                      transition{"html_convert_double_click", true,
                                 [](auto& w) { w.seller.double_click("T_CNVGO"); },
                                 next_state::html, converted_text},
                      transition{"html_undo", true,
                                 [](auto& w) {
                                     // Undo must bring back the text from before the conversion.
                                     // Typing in between shows that it restores a kept copy:
                                     // neither converted_text nor the hand edit may remain, only
                                     // html_text.
                                     w.seller.click("T_CNVGO");
                                     w.seller.type("edited by hand");
                                     w.seller.click("T_CNVNG");
                                 },
                                 next_state::html, html_text},
                      transition{"text_cancel_yes", false,
                                 [](auto& w) { press_and_answer(w, "BT_3", answer::yes); },
                                 next_state::ended, typed_text},
                      transition{"html_cancel_yes", true,
                                 [](auto& w) { press_and_answer(w, "BT_3", answer::yes); },
                                 next_state::ended, html_text},
                      transition{"html_confirm_yes", true,
                                 [](auto& w) { press_and_answer(w, "BT_1", answer::yes); },
                                 next_state::ended, html_text}),
    [](const auto& row) { return std::string(row.param.name); });

using working_modes = program_test;

// BT_2 is pressed twice with different meanings: first in HTML mode, where it goes back to text,
// then in TEXT mode, where it clears. Those two and execute put the focus in the box, while a
// cancel answered with no leaves it on BT_3.
TEST_F(working_modes, execute_clear_and_back_give_the_edit_box_the_focus) {
    std::vector<std::string> focus;
    // Handed to meanwhile() so that the focus is read between the queued actions during run();
    // calling it directly here would read it before any button was pressed.
    const auto note_focus = [&] { focus.push_back(window.focus()); };
    window.seller.press("BT_1");
    window.seller.meanwhile(note_focus);
    window.seller.press("BT_2");
    window.seller.meanwhile(note_focus);
    window.seller.press("BT_2");
    window.seller.meanwhile(note_focus);
    window.seller.press("BT_3");
    window.answers.push_back(answer::no);
    window.seller.meanwhile(note_focus);
    run();
    EXPECT_EQ(focus, (std::vector<std::string>{"ED_FORM", "ED_FORM", "ED_FORM", "BT_3"}));
}

// Two executes with different texts show that the later one replaces what the first kept. Going
// back must give the second text, neither "first" nor the edit made in HTML mode.
TEST_F(working_modes, back_to_text_brings_the_text_of_the_latest_execute) {
    window.seller.type("first");
    window.seller.press("BT_1");
    window.seller.press("BT_2");
    window.seller.type(lines("second\n\nlines"));
    window.seller.press("BT_1");
    window.seller.type("edited by hand");
    window.seller.press("BT_2");
    run();
    EXPECT_EQ(window.text("ED_FORM"), lines("second\n\nlines"));
}

// The undo text outlives the stay in which it was kept. The second stay converts nothing, so undo
// there replaces "plain" with the text from before the first stay's conversion, ＋大特価 and its line
// break.
TEST_F(working_modes, undo_keeps_the_text_of_an_earlier_stay_in_html_mode) {
    window.seller.type(sjis(u"＋大特価"));
    window.seller.press("BT_1");
    window.seller.click("T_CNVGO");
    window.seller.press("BT_2");
    window.seller.type("plain");
    window.seller.press("BT_1");
    window.seller.click("T_CNVNG");
    run();
    EXPECT_EQ(window.text("ED_FORM"), sjis(u"＋大特価") + "<BR>\r\n");
}

// Six colour marks stand on one line where five are allowed, so the conversion stops with the
// error and the box keeps its marks. Undo then has no earlier text to bring back: both a click and
// a double click leave the box and the message as they were.
TEST_F(working_modes, undo_before_any_conversion_changes_nothing) {
    window.seller.type(sjis(u"［赤1［青2［桃3［緑4［水5［黄6"));
    window.seller.press("BT_1");
    window.seller.click("T_CNVGO");
    window.seller.click("T_CNVNG");
    window.seller.double_click("T_CNVNG");
    run();
    EXPECT_EQ(window.text("T_MSG"), sjis(u"ERROR! ［色～］の使用は１行５個までです。"));
    EXPECT_EQ(window.text("ED_FORM"), sjis(u"［赤1［青2［桃3［緑4［水5［黄6") + "<BR>\r\n");
}

TEST_F(working_modes, cancel_asks_with_the_title_as_caption_and_the_button_as_owner) {
    window.seller.press("BT_3");
    window.answers.push_back(answer::no);
    run();
    // An ASSERT, since the lines below index the first question and must not run on an empty list.
    ASSERT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(window.questions[0].owner, "BT_3");
    // The trailing space belongs to the caption, and no mode is named after it.
    EXPECT_EQ(window.questions[0].caption, "Lotwright(Light) Ver1.0 ");
    EXPECT_EQ(window.questions[0].text, sjis(u"処理を中止しますか？"));
}

}  // namespace
}  // namespace bidloom::testing
