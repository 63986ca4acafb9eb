#pragma once
// Every place of the program whose failing call the fatal-error notice names, and the place of the
// stop notice, each with the number that the notice shows for it ("Bidloom [23行]"): the program's
// own numbering over the whole program. The numbers are those that the notices have always shown,
// once the source lines of the calls, and are fixed here: a call passes its place, so that moving
// it in its file, or to another, changes no number. Places that stood on lines of the same number
// in different files share that number.

namespace bidloom::form {

enum class site : unsigned {
    // Start-up, in its order (app/startup.cpp): the program's own path, the window and its
    // controls, then the input waiting meanwhile (after the controls, the focus and the schedule),
    // the title, the file named at start, the program's folder and the focus.
    startup_own_path = 30,
    startup_form = 33,
    startup_ed_form = 34,
    startup_bt_1 = 35,
    startup_bt_2 = 36,
    startup_bt_3 = 37,
    startup_t_msg = 38,
    startup_t_today = 39,
    startup_t_edday = 40,
    startup_t_ctday = 41,
    startup_t_cnvgo = 42,
    startup_t_cnvng = 43,
    startup_waiting_input = 15,
    startup_window_closed = 16,
    startup_title = 48,
    file_name_refused = 22,
    file_read = 23,
    file_text = 21,  // a UTF-8 or UTF-16 file's text as the program's bytes
    file_into_box = 24,
    startup_no_program_folder = 55,  // the stop notice
    startup_focus = 58,

    // The schedule's three labels, at start-up and on every click on the length.
    schedule_today = 10,
    schedule_t_today = 13,
    schedule_t_edday = 14,
    schedule_t_ctday = 15,

    // The event loop.
    event_loop_window_closed = 57,
    event_loop_message = 61,

    // Execute.
    execute_box_read = 16,
    execute_box_written = 17,
    execute_title = 19,
    execute_message = 20,
    execute_bt_1 = 21,
    execute_bt_2 = 22,
    execute_bt_3 = 23,
    execute_focus = 24,
    execute_t_cnvgo_shown = 25,
    execute_t_cnvng_shown = 26,

    // Clear.
    clear_box = 30,
    clear_focus = 31,

    // Back to TEXT.
    back_title = 37,
    back_message = 38,
    back_bt_1 = 39,
    back_bt_2 = 40,
    back_bt_3 = 41,
    back_box = 42,
    back_focus = 43,
    back_t_cnvgo_hidden = 44,
    back_t_cnvng_hidden = 45,

    // Cancel.
    cancel_asked = 67,

    // The inline-mark conversion and Undo.
    convert_box_read = 13,
    convert_too_many_colours = 15,
    convert_box_written = 21,
    convert_message = 23,
    undo_message = 76,
    undo_box = 77,

    // Confirm: the files' folder, the box, the clipboard, each of the two files (staged and put in
    // place), the pair's replacement where it fails as neither file's, the message of a busy
    // clipboard and the question.
    confirm_folder = 42,
    confirm_box_read = 21,
    confirm_clipboard = 22,
    confirm_text_file = 24,
    confirm_html_file = 25,
    confirm_pair = 25,
    confirm_clipboard_busy_message = 31,
    confirm_asked = 34,

    // Memory that ran out in the program's own code rather than in a call.
    out_of_memory = 0,

    // bidloom.exe's window that could not be built, before start-up (platform/win32/main.cpp).
    window_not_built = 63,
    window_out_of_memory = 66,
};

// The number that the notices show for the place.
constexpr unsigned number_of(site at) {
    return static_cast<unsigned>(at);
}

}  // namespace bidloom::form
