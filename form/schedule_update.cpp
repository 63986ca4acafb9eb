// The auction schedule's three labels.
#include "form/schedule_update.hpp"
#include "form/handlers.hpp"
#include "schedule/schedule.hpp"

namespace bidloom::form {

// Computes all three labels from one reading of the date and one length, so the end date shown
// always matches the length shown beside it.
void update_schedule(program_context& context) {
    program_state& state = context.state;
    const platform::local_date today = context.today(site::schedule_today);
    const schedule::schedule_labels labels =
        schedule::labels_for({today.year, today.month, today.day}, state.auction_days);
    context.set_text(state.t_today, labels.today, site::schedule_t_today);
    context.set_text(state.t_edday, labels.end, site::schedule_t_edday);
    context.set_text(state.t_ctday, labels.length, site::schedule_t_ctday);
    // Advances last: the labels show the old value, and the new one waits in the state for the
    // next call.
    state.auction_days = schedule::next_auction_days(state.auction_days);
}

void fe_t_ctday_click(program_context& context, platform::handle) {
    update_schedule(context);
}

// Passes a double-click event on as one click, so it moves the length by a single step.
void fe_t_ctday_dblclick(program_context& context, platform::handle source) {
    fe_t_ctday_click(context, source);
}

}  // namespace bidloom::form
