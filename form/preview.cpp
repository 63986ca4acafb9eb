/*
 * Builds the preview on local strings by chaining two text conversions; the window layer's virtual
 * call simply forwards to the free function with the state it was given.
 */
#include "form/preview.hpp"

#include <variant>

#include "text/line_breaks.hpp"
#include "text/marks.hpp"

namespace bidloom::form {

std::string preview_html(const program_state& state, std::string_view box_text) {
    if (state.edit_mode == html_mode) return std::string(box_text);
    std::string executed = text::convert_line_breaks(box_text);
    text::marks_outcome converted = text::convert_marks(executed);
    // A refused conversion and one that changed nothing both fall through to the line-break
    // result.
    if (auto* marks = std::get_if<text::converted_marks>(&converted); marks && marks->changed)
        return std::move(marks->result);
    return executed;
}

std::string preview_of_box::preview_html(std::string_view box_text) {
    return form::preview_html(state_, box_text);
}

}  // namespace bidloom::form
