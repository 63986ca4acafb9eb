#pragma once
// The HTML that the preview window shows for ED_FORM's text, in either mode.

#include <string>
#include <string_view>

#include "form/program_state.hpp"
#include "platform/window_layer.hpp"

namespace bidloom::form {

// In HTML mode the box's text as it stands. In TEXT mode what Execute and one click on 変換 would
// make of it (Execute alone where the conversion is refused for too many colours), leaving the
// box and the program's state as they are.
std::string preview_html(const program_state& state, std::string_view box_text);

// The program's answer to the window layer's preview.
class preview_of_box final : public platform::preview_source {
  public:
    explicit preview_of_box(const program_state& state) : state_(state) {}
    std::string preview_html(std::string_view box_text) override;

  private:
    const program_state& state_;
};

}  // namespace bidloom::form
