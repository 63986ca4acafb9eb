#pragma once
// The form's event handlers, each named after the control and event it is bound to.

#include <span>
#include <string_view>

#include "form/context.hpp"

namespace bidloom::form {

// `source` is the control that raised the event; the question boxes of BT_1 and BT_3 use it as
// their owner, the other handlers ignore it.
using handler = void (*)(program_context& context, platform::handle source);

// BT_1: Execute in TEXT mode, Confirm in HTML mode.
void fe_bt_1_on(program_context& context, platform::handle source);
// BT_2: Clear in TEXT mode, Back to TEXT in HTML mode.
void fe_bt_2_on(program_context& context, platform::handle source);
// BT_3: Cancel, in either mode.
void fe_bt_3_on(program_context& context, platform::handle source);
// One schedule update.
void fe_t_ctday_click(program_context& context, platform::handle source);
void fe_t_ctday_dblclick(program_context& context, platform::handle source);
// The inline-mark conversion.
void fe_t_cnvgo_click(program_context& context, platform::handle source);
void fe_t_cnvgo_dblclick(program_context& context, platform::handle source);
// Undo of the latest conversion.
void fe_t_cnvng_click(program_context& context, platform::handle source);

struct handler_entry {
    std::string_view name;
    handler run;
};

// Every handler the program has, under the name that binds it ("FE$BT_1_ON", ...).
std::span<const handler_entry> handler_table();

// The handler of that name; nullptr when the program has none.
handler find_handler(std::string_view name);

}  // namespace bidloom::form
