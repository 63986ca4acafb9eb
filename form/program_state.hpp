#pragma once
// Everything that more than one handler uses, alive from start-up to the end of the program.

#include <filesystem>
#include <string>

#include "platform/window_layer.hpp"

namespace bidloom::form {

inline constexpr int text_mode = 1;
inline constexpr int html_mode = 2;

struct program_state {
    platform::handle main_form = 0;
    platform::handle ed_form = 0;
    platform::handle bt_1 = 0;
    platform::handle bt_2 = 0;
    platform::handle bt_3 = 0;
    platform::handle t_msg = 0;
    platform::handle t_today = 0;
    platform::handle t_edday = 0;
    platform::handle t_ctday = 0;
    platform::handle t_cnvgo = 0;
    platform::handle t_cnvng = 0;

    // Only a comparison with html_mode decides; any other value behaves as TEXT mode.
    int edit_mode = text_mode;
    std::string title_base;
    // The folder of the program's own file as the system holds the path, ending with its separator.
    std::filesystem::path::string_type program_folder;
    // The plain text as ED_FORM held it at the latest Execute.
    std::string listing_text;
    // ED_FORM's text before the latest conversion that changed it; never cleared.
    std::string undo_text;
    // The length that the next schedule update shows.
    int auction_days = 0;
};

}  // namespace bidloom::form
