/*
 * Binds handler names to functions in one constant table, which callers can list whole or search
 * by exact, case-sensitive name.
 */
#include <array>

#include "form/handlers.hpp"

namespace bidloom::form {
namespace {

// The size must follow the entries: too small a number does not compile, too large a one leaves
// entries with an empty name and a null handler.
constexpr std::array<handler_entry, 8> handlers{{
    {"FE$BT_1_ON", fe_bt_1_on},
    {"FE$BT_2_ON", fe_bt_2_on},
    {"FE$BT_3_ON", fe_bt_3_on},
    {"FE$T_CTDAY_CLICK", fe_t_ctday_click},
    {"FE$T_CTDAY_DBLCLICK", fe_t_ctday_dblclick},
    {"FE$T_CNVGO_CLICK", fe_t_cnvgo_click},
    {"FE$T_CNVGO_DBLCLICK", fe_t_cnvgo_dblclick},
    {"FE$T_CNVNG_CLICK", fe_t_cnvng_click},
}};

}  // namespace

std::span<const handler_entry> handler_table() {
    return handlers;
}

handler find_handler(std::string_view name) {
    for (const handler_entry& entry : handlers) {
        if (entry.name == name) return entry.run;
    }
    return nullptr;
}

}  // namespace bidloom::form
