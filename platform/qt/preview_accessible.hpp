#pragma once
// The preview's text view as a screen reader reads it over the accessibility bus (AT-SPI): Qt's
// own accessible text edit gives its text, and the text attributes of its runs come from
// spoken_attributes, which tell strike-through too, where Qt 6.4's bridge passes on no attribute
// that it does not know.

class QTextEdit;

namespace bidloom::platform::qt {

// From now on, the text attributes of `view` on the bus are those of spoken_attributes. Returns
// false while the program is on no accessibility bus (to be asked again later; cheap).
bool publish_text_attributes(QTextEdit* view);

}  // namespace bidloom::platform::qt
