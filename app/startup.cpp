/*
 * Brings the program from its own path to a window ready for input. The handles and settings are
 * stored in the state that the context shares with the event handlers, and later steps rely on
 * what earlier ones stored. Between the steps, waiting input is handled at three fixed points,
 * each of which also ends the program if the window has gone.
 */
#include "app/startup.hpp"

#include "app/file_loader.hpp"
#include "app/program_folder.hpp"
#include "form/description/captions.hpp"
#include "form/schedule_update.hpp"
#include "platform/failure.hpp"

namespace bidloom::app {

using form::site;
namespace {

// Lets the window handle the input made so far: presses and clicks are queued and handled after
// start-up, in order; a window closed meanwhile ends the program as it would later.
void take_waiting_input(program_context& context) {
    context.process_pending(site::startup_waiting_input);
    // The check follows the processing because that is when a waiting close takes effect; the
    // steps after it need the window.
    if (!context.form_exists(site::startup_window_closed)) context.end_program();
}

}  // namespace

void load_file(program_context& context, const std::filesystem::path::string_type& file_name) {
    if (is_invalid_file_name(file_name))
        context.fail(platform::error::bad_file_name, site::file_name_refused);
    const std::string bytes = context.read_file(std::filesystem::path(file_name), site::file_read);
    if (auto text = loaded_text(bytes, context))
        context.set_text(context.state.ed_form, *text, site::file_into_box);
}

void start_up(program_context& context, const std::filesystem::path::string_type& file_name) {
    form::program_state& state = context.state;

    // Kept in a local because the folder is derived from it further down.
    const std::filesystem::path own_path = context.own_path(site::startup_own_path);
    context.set_program_file(own_path);

    // The title, the file text and the focus below all use these handles, so the lookups come
    // first.
    state.main_form = context.form(site::startup_form);
    state.ed_form = context.control("ED_FORM", site::startup_ed_form);
    state.bt_1 = context.control("BT_1", site::startup_bt_1);
    state.bt_2 = context.control("BT_2", site::startup_bt_2);
    state.bt_3 = context.control("BT_3", site::startup_bt_3);
    state.t_msg = context.control("T_MSG", site::startup_t_msg);
    state.t_today = context.control("T_TODAY", site::startup_t_today);
    state.t_edday = context.control("T_EDDAY", site::startup_t_edday);
    state.t_ctday = context.control("T_CTDAY", site::startup_t_ctday);
    state.t_cnvgo = context.control("T_CNVGO", site::startup_t_cnvgo);
    state.t_cnvng = context.control("T_CNVNG", site::startup_t_cnvng);
    take_waiting_input(context);

    state.edit_mode = form::text_mode;
    state.title_base = form::title_base;
    context.set_text(state.main_form, state.title_base + std::string(form::text_mode_suffix),
                     site::startup_title);

    if (!file_name.empty()) load_file(context, file_name);

    // The file is loaded before this check, so a path without a separator stops the program with
    // the text already in the box.
    if (auto folder = program_folder_of(own_path.native())) {
        state.program_folder = std::move(*folder);
    } else {
        context.stop(site::startup_no_program_folder);
    }

    context.give_focus(state.ed_form, site::startup_focus);
    take_waiting_input(context);

    // Set before the schedule update, which receives the state only through the context.
    state.auction_days = 5;
    form::update_schedule(context);
    take_waiting_input(context);
}

}  // namespace bidloom::app
