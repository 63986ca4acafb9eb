// Binding events to handlers by name, and the list of events that wait for them.

#include <gtest/gtest.h>

#include "form/handlers.hpp"
#include "form/runtime.hpp"
#include "tests/program/program_fixture.hpp"

namespace bidloom::form {
namespace {

struct binding_case {
    const char* source;
    const char* event;
    handler bound;  // nullptr: no handler, discarded at once
};

class binding : public ::testing::TestWithParam<binding_case> {};

TEST_P(binding, finds_the_handler_by_its_name_or_discards_the_event) {
    event_binding events;
    events.raise(7, GetParam().source, GetParam().event);
    const std::optional<pending_event> next = events.take();
    if (GetParam().bound == nullptr) {
        EXPECT_FALSE(next.has_value());
    } else {
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->run, GetParam().bound);
        EXPECT_EQ(next->source, 7u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    events_of_mainform, binding,
    ::testing::Values(
        binding_case{"BT_1", "ON", fe_bt_1_on}, binding_case{"BT_2", "ON", fe_bt_2_on},
        binding_case{"BT_3", "ON", fe_bt_3_on}, binding_case{"T_CTDAY", "CLICK", fe_t_ctday_click},
        binding_case{"T_CTDAY", "DBLCLICK", fe_t_ctday_dblclick},
        binding_case{"T_CNVGO", "CLICK", fe_t_cnvgo_click},
        binding_case{"T_CNVGO", "DBLCLICK", fe_t_cnvgo_dblclick},
        binding_case{"T_CNVNG", "CLICK", fe_t_cnvng_click},
        // The name is upper-cased before the look-up.
        binding_case{"bt_1", "ON", fe_bt_1_on}, binding_case{"t_Cnvgo", "CLICK", fe_t_cnvgo_click},
        binding_case{"T_CNVNG", "DBLCLICK", nullptr}, binding_case{"T_MSG", "CLICK", nullptr},
        binding_case{"T_TODAY", "CLICK", nullptr}, binding_case{"T_EDDAY", "DBLCLICK", nullptr},
        binding_case{"T_END", "CLICK", nullptr}, binding_case{"ED_FORM", "CHANGE", nullptr},
        binding_case{"ED_FORM", "SETFOCUS", nullptr},
        binding_case{"MAINFORM", "QUERYCLOSE", nullptr}, binding_case{"MAINFORM", "CLICK", nullptr},
        // The event name is not upper-cased.
        binding_case{"BT_1", "on", nullptr}, binding_case{"BT_1", "CLICK", nullptr}));

TEST(binding, exports_the_handlers_under_their_names) {
    EXPECT_EQ(handler_name("T_ctday", "DBLCLICK"), "FE$T_CTDAY_DBLCLICK");
    for (const handler_entry& entry : handler_table()) {
        EXPECT_EQ(find_handler(entry.name), entry.run) << entry.name;
    }
    EXPECT_EQ(find_handler("FE$T_CNVNG_DBLCLICK"), nullptr);
}

TEST(pending_events, wait_first_in_first_out_and_the_65th_is_dropped) {
    event_binding events;
    for (platform::handle source = 1; source <= 65; ++source) events.raise(source, "BT_1", "ON");
    EXPECT_EQ(events.pending(), 64u);
    for (platform::handle source = 1; source <= 64; ++source) {
        ASSERT_EQ(events.take()->source, source);
    }
    EXPECT_FALSE(events.take().has_value());
    // Room again once the list has been worked off.
    events.raise(99, "BT_2", "ON");
    EXPECT_EQ(events.take()->source, 99u);
}

}  // namespace
}  // namespace bidloom::form
