// Execute, Clear, Back to TEXT, Cancel and Undo.

#include "form/description/captions.hpp"
#include "form/handlers.hpp"
#include "form/transfer.hpp"
#include "text/line_breaks.hpp"

namespace bidloom::form {
namespace {

// Every platform call of a handler carries its source line into the fatal-error notice, so the
// calls below keep the lines they have always had.

void execute(program_context& context) {
    program_state& state = context.state;
    state.listing_text = context.get_text(state.ed_form);
    context.set_text(state.ed_form, text::convert_line_breaks(state.listing_text));
    state.edit_mode = html_mode;
    context.set_text(state.main_form, state.title_base + std::string(html_mode_suffix));
    context.set_text(state.t_msg, html_mode_message);
    context.set_text(state.bt_1, confirm_caption);
    context.set_text(state.bt_2, back_to_text_caption);
    context.set_text(state.bt_3, cancel_caption);
    context.give_focus(state.ed_form);
    context.show(state.t_cnvgo, true);
    context.show(state.t_cnvng, true);
}

void clear(program_context& context) {
    context.set_text(context.state.ed_form, "");
    context.give_focus(context.state.ed_form);
}

void back_to_text(program_context& context) {
    program_state& state = context.state;
    state.edit_mode = text_mode;
    context.set_text(state.main_form, state.title_base + std::string(text_mode_suffix));
    context.set_text(state.t_msg, text_mode_message);
    context.set_text(state.bt_1, execute_caption);
    context.set_text(state.bt_2, clear_caption);
    context.set_text(state.bt_3, cancel_caption);
    context.set_text(state.ed_form, state.listing_text);
    context.give_focus(state.ed_form);
    context.show(state.t_cnvgo, false);
    context.show(state.t_cnvng, false);
}

}  // namespace

void fe_bt_1_on(program_context& context, platform::handle source) {
    if (context.state.edit_mode == html_mode) {
        confirm(context, source);
    } else {
        execute(context);
    }
}

void fe_bt_2_on(program_context& context, platform::handle) {
    if (context.state.edit_mode == html_mode) {
        back_to_text(context);
    } else {
        clear(context);
    }
}

void fe_bt_3_on(program_context& context, platform::handle source) {
    const platform::answer answer = context.ask(source, context.state.title_base, cancel_question);
    if (answer == platform::answer::yes) context.end_program();
}

// Undo: the text from before the latest conversion that changed ED_FORM; nothing before the first
// such conversion.
void fe_t_cnvng_click(program_context& context, platform::handle) {
    program_state& state = context.state;
    if (state.undo_text.empty()) return;
    context.set_text(state.t_msg, html_mode_message);
    context.set_text(state.ed_form, state.undo_text);
}

}  // namespace bidloom::form
