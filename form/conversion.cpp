// The inline-mark conversion of ED_FORM's text.

#include <variant>

#include "form/description/captions.hpp"
#include "form/handlers.hpp"
#include "text/marks.hpp"

namespace bidloom::form {

void fe_t_cnvgo_click(program_context& context, platform::handle) {
    program_state& state = context.state;
    const text::marks_outcome outcome =
        text::convert_marks(context.get_text(state.ed_form, site::convert_box_read));
    // Too many colours ends the click before anything is stored: the box and undo_text keep their
    // contents and only T_MSG changes.
    if (std::holds_alternative<text::too_many_colours>(outcome)) {
        context.set_text(state.t_msg, text::too_many_colours_message,
                         site::convert_too_many_colours);
        return;
    }
    const auto& converted = std::get<text::converted_marks>(outcome);
    // A conversion that changes nothing leaves undo_text alone, so the text saved by an earlier
    // one is still there; otherwise the source is saved before the box is overwritten.
    if (converted.changed) {
        state.undo_text = converted.source;
        context.set_text(state.ed_form, converted.result, site::convert_box_written);
    }
    context.set_text(state.t_msg, html_mode_message, site::convert_message);
}

void fe_t_cnvgo_dblclick(program_context& context, platform::handle source) {
    fe_t_cnvgo_click(context, source);
}

}  // namespace bidloom::form
