#pragma once
// Confirm: the HTML to the clipboard, the plain text and the HTML to the two output files.

#include "form/context.hpp"

namespace bidloom::form {

// Ends with the question whether to quit. A file that cannot be written shows the fatal-error
// notice and a busy clipboard a message instead; either way the window stays in HTML mode as it
// was, so that the seller can mend the cause and confirm again.
void confirm(program_context& context, platform::handle owner);

}  // namespace bidloom::form
