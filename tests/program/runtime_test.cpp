// Binding events to handlers by name, and the list of events that wait for them.

#include <gtest/gtest.h>

#include "form/handlers.hpp"
#include "form/runtime.hpp"
#include "tests/program/program_fixture.hpp"

namespace bidloom::form {
namespace {

using platform::event_kind;

// One event and what should become of it. `source` is the name of a control or of the window and
// is turned into a place before the event is raised.
struct binding_case {
    const char* source;
    event_kind event;
    handler bound;  // nullptr: no handler, discarded at once
};

// MAINFORM with two controls named in lower and mixed case, as a window description may name them.
const window_description& with_mixed_case_names() {
    // Built once, from a copy, so mainform keeps its upper-case names for the other cases. Only
    // names change; each control keeps its place in the list.
    static const window_description described = [] {
        window_description copy = mainform;
        for (control_description& control : copy.controls) {
            if (control.name == "BT_1") control.name = "bt_1";
            if (control.name == "T_CNVGO") control.name = "t_Cnvgo";
        }
        return copy;
    }();
    return described;
}

// The place of the window or control of that name in the description.
platform::place place_of(const window_description& description, std::string_view name) {
    // The comparison is exact, case included. A name that no control bears, such as "MAINFORM",
    // means the window itself, and so would a misspelt control name in a new case.
    for (platform::place at = 0; at < description.controls.size(); ++at)
        if (description.controls[at].name == name) return at;
    return platform::window_itself;
}

class binding : public ::testing::TestWithParam<binding_case> {};

TEST_P(binding, finds_the_handler_by_its_name_or_discards_the_event) {
    const std::string_view name = GetParam().source;
    // The two mixed-case spellings exist only in the changed copy. Looked up in mainform, "bt_1"
    // would be taken for the window itself and the case would test the wrong thing.
    const window_description& description =
        name == "bt_1" || name == "t_Cnvgo" ? with_mixed_case_names() : mainform;
    event_binding events(description);
    // The handle 7 has no meaning of its own; it only has to come back unchanged as the source of
    // the pending event.
    events.raise(7, place_of(description, name), GetParam().event);
    const std::optional<pending_event> next = events.take();
    if (GetParam().bound == nullptr) {
        // An event without a handler never enters the list, so there is nothing to take even
        // directly after raising it.
        EXPECT_FALSE(next.has_value());
    } else {
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->run, GetParam().bound);
        EXPECT_EQ(next->source, 7u);
    }
}

// The cases with nullptr matter as much as the bound ones: T_CNVNG has a handler for a click but
// none for a double click, and BT_1 answers to `on` but not to `click`. Giving one of these a
// handler means changing its case here.
INSTANTIATE_TEST_SUITE_P(
    events_of_mainform, binding,
    ::testing::Values(binding_case{"BT_1", event_kind::on, fe_bt_1_on},
                      binding_case{"BT_2", event_kind::on, fe_bt_2_on},
                      binding_case{"BT_3", event_kind::on, fe_bt_3_on},
                      binding_case{"T_CTDAY", event_kind::click, fe_t_ctday_click},
                      binding_case{"T_CTDAY", event_kind::dblclick, fe_t_ctday_dblclick},
                      binding_case{"T_CNVGO", event_kind::click, fe_t_cnvgo_click},
                      binding_case{"T_CNVGO", event_kind::dblclick, fe_t_cnvgo_dblclick},
                      binding_case{"T_CNVNG", event_kind::click, fe_t_cnvng_click},
                      // The name is upper-cased before the look-up.
                      binding_case{"bt_1", event_kind::on, fe_bt_1_on},
                      binding_case{"t_Cnvgo", event_kind::click, fe_t_cnvgo_click},
                      binding_case{"T_CNVNG", event_kind::dblclick, nullptr},
                      binding_case{"T_MSG", event_kind::click, nullptr},
                      binding_case{"T_TODAY", event_kind::click, nullptr},
                      binding_case{"T_EDDAY", event_kind::dblclick, nullptr},
                      binding_case{"T_END", event_kind::click, nullptr},
                      binding_case{"ED_FORM", event_kind::change, nullptr},
                      binding_case{"ED_FORM", event_kind::setfocus, nullptr},
                      binding_case{"ED_FORM", event_kind::killfocus, nullptr},
                      binding_case{"MAINFORM", event_kind::queryclose, nullptr},
                      binding_case{"MAINFORM", event_kind::click, nullptr},
                      binding_case{"BT_1", event_kind::click, nullptr}));

// A handler's name is "FE$", the control's name in upper case, an underscore and the event.
// Looking up every entry of the table by its own name must lead back to the same function, which
// would fail if two entries with different functions shared a name.
TEST(binding, exports_the_handlers_under_their_names) {
    EXPECT_EQ(handler_name("T_ctday", event_kind::dblclick), "FE$T_CTDAY_DBLCLICK");
    for (const handler_entry& entry : handler_table()) {
        EXPECT_EQ(find_handler(entry.name), entry.run) << entry.name;
    }
    // The look-up answers an unknown name with nullptr, which is what lets an event be discarded.
    EXPECT_EQ(find_handler("FE$T_CNVNG_DBLCLICK"), nullptr);
}

TEST(binding, an_event_from_no_place_of_the_window_is_discarded) {
    event_binding events;
    // Places count from 0, so the number of controls is one past the last of them.
    events.raise(7, mainform.controls.size(), event_kind::on);
    EXPECT_FALSE(events.take().has_value());
}

// The sources are numbered 1 to 65 so that order and loss can both be seen: 1 to 64 come out in
// turn, and it is the newest event, 65, that is lost, not the oldest. BT_1's `on` is used because
// it has a handler; an event without one would be discarded and never fill the list.
TEST(pending_events, wait_first_in_first_out_and_the_65th_is_dropped) {
    event_binding events;
    for (platform::handle source = 1; source <= 65; ++source)
        events.raise(source, place_of(mainform, "BT_1"), event_kind::on);
    EXPECT_EQ(events.pending(), 64u);
    for (platform::handle source = 1; source <= 64; ++source) {
        ASSERT_EQ(events.take()->source, source);
    }
    EXPECT_FALSE(events.take().has_value());
    // Room again once the list has been worked off.
    events.raise(99, place_of(mainform, "BT_2"), event_kind::on);
    EXPECT_EQ(events.take()->source, 99u);
}

}  // namespace
}  // namespace bidloom::form
