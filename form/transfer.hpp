#pragma once
// Confirm: the HTML to the clipboard, the plain text and the HTML to the two output files.

#include "form/context.hpp"

namespace bidloom::form {

// Ends with the question whether to quit. A file that cannot be written shows the fatal-error
// notice and a busy clipboard a message instead; either way the window stays in HTML mode as it
// was, so that the seller can mend the cause and confirm again. The two files are a pair: both
// contents are written before either file is replaced, and a failure to replace the second puts
// the first back, so the files are the old pair or the new one. Only a crash between the two
// renames can part them; nothing is left to do between those (no byte written, no memory taken),
// and no file system renames two names in one step.
void confirm(program_context& context, platform::handle owner);

}  // namespace bidloom::form
