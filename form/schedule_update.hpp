#pragma once
// One schedule update: today's date, the end date of an auction of the current length that starts
// today, and that length, in their three labels; the next update shows the next length.

#include "form/context.hpp"

namespace bidloom::form {

void update_schedule(program_context& context);

}  // namespace bidloom::form
