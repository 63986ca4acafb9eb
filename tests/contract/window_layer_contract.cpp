// The cases every window layer meets, over the window_layer interface and real input.

#include "tests/contract/window_layer_contract.hpp"

#include <functional>
#include <set>

#include <gmock/gmock.h>

#include "form/description/captions.hpp"
#include "form/description/window_description.hpp"
#include "form/runtime.hpp"
#include "platform/failure.hpp"
#include "text/marks.hpp"
#include "text/testing/cp932.hpp"

namespace bidloom::contract {

// Turns an event into one line of text, such as "BT_1 ON": the control's name, looked up in the
// form's description by its place, then the word for the kind. The handle is kept beside it, so a
// test can compare the wording and still check which control was the source.
void recording_sink::raise(platform::handle source, platform::place from,
                           platform::event_kind kind) {
    const std::string_view name = form::name_at(form::mainform, from);
    // Events of the edit box are dropped, whatever their kind. Tests that fill it or press Enter
    // in it can therefore expect an empty list, and the others need not allow for its events among
    // their own.
    if (name == "ED_FORM") return;
    events.push_back({source, std::string(name) + " " + std::string(form::event_word(kind))});
}

// The texts in the order they were raised, without their sources; a test that needs a source reads
// events itself.
std::vector<std::string> recording_sink::texts() const {
    std::vector<std::string> list;
    for (const event& raised : events) list.push_back(raised.text);
    return list;
}

// The test parameter is a factory, called anew for each test, so no test sees texts, focus or
// shown labels left by another. The null check stops the test before the layer is used, and the
// sink is attached before the test body acts, so that its first event is recorded.
void window_layer_contract::SetUp() {
    seller = GetParam()();
    ASSERT_NE(seller, nullptr);
    layer().attach(sink);
}

// The seller is let go here, while the sink given to its layer still exists; the fixture's own
// members are destroyed only after TearDown.
void window_layer_contract::TearDown() {
    seller.reset();
}

namespace {

using bidloom::testing::cp932;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The error number that `operation` fails with; 0 when it does not fail.
int failure_number(const std::function<void()>& operation) {
    // Only platform::failure is turned into a number. Another exception passes through and fails
    // the test that called.
    try {
        operation();
    } catch (const platform::failure& failed) {
        return failed.error_number;
    }
    return 0;
}

TEST_P(window_layer_contract, every_described_control_has_a_handle_of_its_own) {
    // The set starts with the window's own handle, so a control that shares it fails just as two
    // controls with one handle do: insert then reports false.
    std::set<platform::handle> seen{layer().form()};
    for (const form::control_description& control : form::mainform.controls) {
        const platform::handle found = layer().control(control.name);
        EXPECT_NE(found, 0u) << control.name;
        EXPECT_TRUE(seen.insert(found).second) << control.name;
        // Asking again by the same name must give the same handle, and the text must be the
        // described one before anything has set it.
        EXPECT_EQ(layer().control(control.name), found) << control.name;
        EXPECT_EQ(layer().get_text(found), control.text) << control.name;
    }
}

TEST_P(window_layer_contract, edit_box_texts_come_back_byte_for_byte) {
    const platform::handle ed_form = layer().control("ED_FORM");
    // Each text replaces the one before it in the same box, so a layer that appended would fail at
    // the third. The list covers empty lines, a last line with and without CR LF, and blanks at
    // the end.
    const std::string texts[] = {
        "",
        "a\r\nb\r\n",
        "\r\n\r\nx",
        cp932("取消⏎␊ｸﾘｯﾌﾟﾎﾞｰﾄﾞ"),
        cp932("ソ表能\\～－∥"),  // second bytes 5C, and the code page's own wave dash
        cp932("［赤本日限り］の＃特価＃<BR>⏎␊＋大特価<BR>⏎␊"),
        cp932("→a　 b "),
    };
    for (const std::string& text : texts) {
        layer().set_text(ed_form, text);
        EXPECT_EQ(layer().get_text(ed_form), text);
    }
}

TEST_P(window_layer_contract, titles_captions_and_labels_come_back_byte_for_byte) {
    struct text_case {
        const char* target;
        std::string text;
    };
    // T_MSG is set twice, to show that the second text replaces the first. The T_EDDAY text must
    // come back as plain characters, with neither tags nor "&amp;" interpreted, and T_CNVGO takes
    // an empty text while it is hidden.
    const text_case cases[] = {
        {"MAINFORM", std::string(form::title_base) + std::string(form::html_mode_suffix)},
        {"BT_1", std::string(form::confirm_caption)},
        {"BT_2", std::string(form::back_to_text_caption)},
        {"T_MSG", std::string(form::html_mode_message)},
        {"T_MSG", std::string(text::too_many_colours_message)},
        {"T_CTDAY", cp932(" 5日")},
        {"T_TODAY", cp932(" 7月24日(火)")},
        {"T_EDDAY", "<b>5</b>&amp;"},
        {"T_CNVGO", ""},
    };
    for (const text_case& shown : cases) {
        const std::string_view name = shown.target;
        const platform::handle target = name == "MAINFORM" ? layer().form() : layer().control(name);
        layer().set_text(target, shown.text);
        EXPECT_EQ(layer().get_text(target), shown.text) << name;
    }
}

// Names match whole and by case: one letter too many, lower case or an empty name finds no
// control. Handle 0 belongs to no window, and using it fails with a different number from an
// unknown name.
TEST_P(window_layer_contract, bad_names_and_handles_fail_with_the_programs_numbers) {
    EXPECT_EQ(failure_number([&] { layer().control("ED_FORMS"); }),
              platform::error::no_such_control);
    EXPECT_EQ(failure_number([&] { layer().control("ed_form"); }),
              platform::error::no_such_control);
    EXPECT_EQ(failure_number([&] { layer().control(""); }), platform::error::no_such_control);
    EXPECT_EQ(failure_number([&] { layer().set_text(0, "x"); }), platform::error::no_such_window);
    EXPECT_EQ(failure_number([&] { layer().get_text(0); }), platform::error::no_such_window);
    EXPECT_EQ(failure_number([&] { layer().show(0, true); }), platform::error::no_such_window);
}

TEST_P(window_layer_contract, presses_and_clicks_raise_the_events_of_their_control) {
    seller->press_button("BT_1");
    seller->press_button("BT_3");
    seller->click_label("T_CTDAY");
    seller->click_label("T_END");
    EXPECT_THAT(sink.texts(), ElementsAre("BT_1 ON", "BT_3 ON", "T_CTDAY CLICK", "T_END CLICK"));
    // EXPECT_THAT lets the test go on after a mismatch, so the size is asserted before events are
    // read by index.
    ASSERT_EQ(sink.events.size(), 4u);
    EXPECT_EQ(sink.events[0].source, layer().control("BT_1"));
    EXPECT_EQ(sink.events[2].source, layer().control("T_CTDAY"));

    sink.events.clear();
    // The first click of a double click counts as an ordinary one: CLICK comes first, then
    // DBLCLICK, with no second CLICK.
    seller->double_click_label("T_CTDAY");
    EXPECT_THAT(sink.texts(), ElementsAre("T_CTDAY CLICK", "T_CTDAY DBLCLICK"));
}

// T_CNVGO starts hidden. Hiding it again after it was shown must silence it as fully as at the
// start.
TEST_P(window_layer_contract, a_hidden_label_raises_nothing_until_it_is_shown) {
    const platform::handle convert = layer().control("T_CNVGO");
    seller->click_label("T_CNVGO");
    EXPECT_THAT(sink.texts(), IsEmpty());

    layer().show(convert, true);
    seller->click_label("T_CNVGO");
    EXPECT_THAT(sink.texts(), ElementsAre("T_CNVGO CLICK"));
    EXPECT_EQ(layer().get_text(convert), form::convert_caption);

    sink.events.clear();
    layer().show(convert, false);
    seller->click_label("T_CNVGO");
    EXPECT_THAT(sink.texts(), IsEmpty());
}

TEST_P(window_layer_contract, tab_goes_round_the_stops_and_the_window_itself) {
    layer().give_focus(layer().control("ED_FORM"));
    EXPECT_EQ(seller->focused(), "ED_FORM");
    std::vector<std::string> forwards;
    // Five steps make the full round from ED_FORM back to ED_FORM, with the window itself as the
    // stop after BT_3. The backward steps below start from there. Labels are no stops, and moving
    // the focus raises no event.
    for (int step = 0; step < 5; ++step) {
        seller->press_tab(false);
        forwards.push_back(seller->focused());
    }
    EXPECT_THAT(forwards, ElementsAre("BT_1", "BT_2", "BT_3", "MAINFORM", "ED_FORM"));
    std::vector<std::string> backwards;
    for (int step = 0; step < 3; ++step) {
        seller->press_tab(true);
        backwards.push_back(seller->focused());
    }
    EXPECT_THAT(backwards, ElementsAre("MAINFORM", "BT_3", "BT_2"));
    EXPECT_THAT(sink.texts(), IsEmpty());
}

TEST_P(window_layer_contract, give_focus_moves_the_keyboard_focus) {
    layer().give_focus(layer().control("BT_3"));
    EXPECT_EQ(seller->focused(), "BT_3");
    // This second call has to leave BT_3, so a focus that merely began in the edit box cannot pass
    // for one that moved.
    layer().give_focus(layer().control("ED_FORM"));
    EXPECT_EQ(seller->focused(), "ED_FORM");
}

TEST_P(window_layer_contract, enter_in_the_edit_box_is_a_new_line_and_presses_no_button) {
    const platform::handle ed_form = layer().control("ED_FORM");
    // The box is emptied first, so two presses must leave exactly two CR LF pairs.
    layer().set_text(ed_form, "");
    layer().give_focus(ed_form);
    seller->press_enter();
    seller->press_enter();
    EXPECT_EQ(layer().get_text(ed_form), "\r\n\r\n");
    EXPECT_THAT(sink.texts(), IsEmpty());
}

TEST_P(window_layer_contract, enter_on_a_focused_button_presses_it) {
    layer().give_focus(layer().control("BT_2"));
    seller->press_enter();
    EXPECT_THAT(sink.texts(), ElementsAre("BT_2 ON"));
}

// 変換 by Alt+H, 取消 by Alt+T, the day count by Alt+N: the click of the label while it is shown,
// from wherever the focus is, which stays there; the letter is never typed into the edit box.
TEST_P(window_layer_contract, alt_and_a_labels_letter_click_it_while_it_is_shown) {
    const platform::handle ed_form = layer().control("ED_FORM");
    layer().set_text(ed_form, "");
    layer().give_focus(ed_form);
    // Only the day count is shown at this point, so three keys give one click.
    for (const char letter : {'H', 'T', 'N'}) seller->press_with_alt(letter);
    EXPECT_THAT(sink.texts(), ElementsAre("T_CTDAY CLICK"));
    EXPECT_EQ(layer().get_text(ed_form), "");
    EXPECT_EQ(seller->focused(), "ED_FORM");
    // A letter that is no label's key clicks nothing.
    seller->press_with_alt('X');
    EXPECT_THAT(sink.texts(), ElementsAre("T_CTDAY CLICK"));
    // The box is emptied again so that the text check after the second round depends on that
    // round's keys alone.
    layer().set_text(ed_form, "");

    sink.events.clear();
    layer().show(layer().control("T_CNVGO"), true);
    layer().show(layer().control("T_CNVNG"), true);
    layer().give_focus(layer().control("BT_2"));
    // H comes twice, first and last: a label clicked by its key stays shown and can be clicked
    // again.
    for (const char letter : {'H', 'T', 'N', 'H'}) seller->press_with_alt(letter);
    EXPECT_THAT(sink.texts(),
                ElementsAre("T_CNVGO CLICK", "T_CNVNG CLICK", "T_CTDAY CLICK", "T_CNVGO CLICK"));
    ASSERT_EQ(sink.events.size(), 4u);
    EXPECT_EQ(sink.events[0].source, layer().control("T_CNVGO"));
    EXPECT_EQ(seller->focused(), "BT_2");
    EXPECT_EQ(layer().get_text(ed_form), "");

    sink.events.clear();
    layer().show(layer().control("T_CNVGO"), false);
    seller->press_with_alt('H');
    EXPECT_THAT(sink.texts(), IsEmpty());
}

TEST_P(window_layer_contract, the_press_action_of_a_keyed_label_clicks_it_while_it_is_shown) {
    // Two of the three keyed labels are still hidden, so only T_CTDAY answers.
    layer().give_focus(layer().control("ED_FORM"));
    seller->press_action("T_CNVGO");
    seller->press_action("T_CNVNG");
    seller->press_action("T_CTDAY");
    // Labels that no key clicks offer no press action.
    seller->press_action("T_MSG");
    seller->press_action("T_END");
    EXPECT_THAT(sink.texts(), ElementsAre("T_CTDAY CLICK"));

    sink.events.clear();
    layer().show(layer().control("T_CNVNG"), true);
    seller->press_action("T_CNVNG");
    // T_CNVGO stays hidden while T_CNVNG is shown: each label answers by its own state.
    seller->press_action("T_CNVGO");
    EXPECT_THAT(sink.texts(), ElementsAre("T_CNVNG CLICK"));
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].source, layer().control("T_CNVNG"));
    EXPECT_EQ(seller->focused(), "ED_FORM");
}

TEST_P(window_layer_contract, the_close_box_asks_to_close_and_the_window_is_gone) {
    // The handle is taken while the window exists, to show afterwards that a handle once good
    // fails with the same number as handle 0.
    const platform::handle ed_form = layer().control("ED_FORM");
    EXPECT_TRUE(layer().form_exists());
    seller->close_window();
    EXPECT_THAT(sink.texts(), ElementsAre("MAINFORM QUERYCLOSE"));
    EXPECT_FALSE(layer().form_exists());
    EXPECT_EQ(failure_number([&] { layer().form(); }), platform::error::no_such_window);
    EXPECT_EQ(failure_number([&] { layer().set_text(ed_form, "x"); }),
              platform::error::no_such_window);
    EXPECT_EQ(failure_number([&] { layer().get_text(ed_form); }), platform::error::no_such_window);
}

}  // namespace
}  // namespace bidloom::contract
