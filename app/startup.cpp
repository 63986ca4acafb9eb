#include "app/startup.hpp"

#include "app/file_loader.hpp"
#include "app/program_folder.hpp"
#include "form/description/captions.hpp"
#include "form/schedule_update.hpp"
#include "platform/failure.hpp"

namespace bidloom::app {
namespace {

// Lets the window handle the input made so far: presses and clicks are queued and handled after
// start-up, in order; a window closed meanwhile ends the program as it would later.
void take_waiting_input(program_context& context) {
    context.process_pending();
    if (!context.form_exists()) context.end_program();
}

}  // namespace

void load_file(program_context& context, const std::filesystem::path::string_type& file_name) {
    if (is_invalid_file_name(file_name)) context.fail(platform::error::bad_file_name);
    const std::string bytes = context.read_file(std::filesystem::path(file_name));
    if (auto text = loaded_text(bytes, context)) context.set_text(context.state.ed_form, *text);
}

void start_up(program_context& context, const std::filesystem::path::string_type& file_name) {
    form::program_state& state = context.state;

    const std::filesystem::path own_path = context.own_path();
    context.set_program_file(own_path);

    state.main_form = context.form();
    state.ed_form = context.control("ED_FORM");
    state.bt_1 = context.control("BT_1");
    state.bt_2 = context.control("BT_2");
    state.bt_3 = context.control("BT_3");
    state.t_msg = context.control("T_MSG");
    state.t_today = context.control("T_TODAY");
    state.t_edday = context.control("T_EDDAY");
    state.t_ctday = context.control("T_CTDAY");
    state.t_cnvgo = context.control("T_CNVGO");
    state.t_cnvng = context.control("T_CNVNG");
    take_waiting_input(context);

    state.edit_mode = form::text_mode;
    state.title_base = form::title_base;
    context.set_text(state.main_form, state.title_base + std::string(form::text_mode_suffix));

    if (!file_name.empty()) load_file(context, file_name);

    if (auto folder = program_folder_of(own_path.native())) {
        state.program_folder = std::move(*folder);
    } else {
        context.stop();
    }

    context.give_focus(state.ed_form);
    take_waiting_input(context);

    state.auction_days = 5;
    form::update_schedule(context);
    take_waiting_input(context);
}

}  // namespace bidloom::app
