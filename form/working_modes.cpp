// Execute, Clear, Back to TEXT, Cancel and Undo.

#include "form/description/captions.hpp"
#include "form/handlers.hpp"
#include "form/transfer.hpp"
#include "text/line_breaks.hpp"

namespace bidloom::form {
namespace {

// Switches to HTML mode. The plain text is saved before the box is overwritten, because Back to
// TEXT restores that copy and Confirm writes it to the text file.
void execute(program_context& context) {
    program_state& state = context.state;
    state.listing_text = context.get_text(state.ed_form, site::execute_box_read);
    context.set_text(state.ed_form, text::convert_line_breaks(state.listing_text),
                     site::execute_box_written);
    // Set after the box has been read and written, so an exception from either call leaves the
    // mode unchanged.
    state.edit_mode = html_mode;
    // Built from title_base each time rather than from the current title, so suffixes do not pile
    // up as the modes alternate.
    context.set_text(state.main_form, state.title_base + std::string(html_mode_suffix),
                     site::execute_title);
    context.set_text(state.t_msg, html_mode_message, site::execute_message);
    context.set_text(state.bt_1, confirm_caption, site::execute_bt_1);
    context.set_text(state.bt_2, back_to_text_caption, site::execute_bt_2);
    context.set_text(state.bt_3, cancel_caption, site::execute_bt_3);
    context.give_focus(state.ed_form, site::execute_focus);
    context.show(state.t_cnvgo, true, site::execute_t_cnvgo_shown);
    context.show(state.t_cnvng, true, site::execute_t_cnvng_shown);
}

// Empties the box only; listing_text and undo_text keep their contents, and the next Execute
// overwrites the former.
void clear(program_context& context) {
    context.set_text(context.state.ed_form, "", site::clear_box);
    context.give_focus(context.state.ed_form, site::clear_focus);
}

// Undoes each change that Execute made to the window, so a control altered in one of the two needs
// its counterpart in the other.
void back_to_text(program_context& context) {
    program_state& state = context.state;
    state.edit_mode = text_mode;
    context.set_text(state.main_form, state.title_base + std::string(text_mode_suffix),
                     site::back_title);
    context.set_text(state.t_msg, text_mode_message, site::back_message);
    context.set_text(state.bt_1, execute_caption, site::back_bt_1);
    context.set_text(state.bt_2, clear_caption, site::back_bt_2);
    context.set_text(state.bt_3, cancel_caption, site::back_bt_3);
    // Puts back the text saved at Execute instead of converting the HTML back, so edits made in
    // HTML mode are dropped from the box.
    context.set_text(state.ed_form, state.listing_text, site::back_box);
    context.give_focus(state.ed_form, site::back_focus);
    context.show(state.t_cnvgo, false, site::back_t_cnvgo_hidden);
    context.show(state.t_cnvng, false, site::back_t_cnvng_hidden);
}

}  // namespace

// The button has one handler for both of its captions; edit_mode, not the caption, picks the
// action. The button itself is passed on as the owner of Confirm's messages.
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

// Asks the same question in both modes, and any answer but yes leaves everything as it was.
void fe_bt_3_on(program_context& context, platform::handle source) {
    const platform::answer answer =
        context.ask(source, context.state.title_base, cancel_question, site::cancel_asked);
    if (answer == platform::answer::yes) context.end_program();
}

// Undo: the text from before the latest conversion that changed ED_FORM; nothing before the first
// such conversion.
void fe_t_cnvng_click(program_context& context, platform::handle) {
    program_state& state = context.state;
    if (state.undo_text.empty()) return;
    context.set_text(state.t_msg, html_mode_message, site::undo_message);
    // undo_text is kept, so a second click sets the same text again: there is one step back and no
    // redo.
    context.set_text(state.ed_form, state.undo_text, site::undo_box);
}

}  // namespace bidloom::form
