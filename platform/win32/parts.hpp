#pragma once
// What the Win32 window layer keeps: the window, its controls with their GDI objects, the state of
// the keyboard handling between messages, and the preview window while it is open. Private to
// platform/win32: window.cpp offers the operations, build.cpp builds the window from the
// description, input_rules.cpp turns the window messages into events, accessibility.cpp answers
// screen readers and preview_window.cpp keeps the preview.

#include <windows.h>

#include <exception>
#include <vector>

#include "form/description/window_description.hpp"
#include "platform/failure.hpp"
#include "platform/win32/preview_rtf.hpp"
#include "platform/win32/window.hpp"
#include "text/preview_document.hpp"

namespace bidloom::platform::win32 {

inline handle handle_of(HWND window) {
    return reinterpret_cast<handle>(window);
}

inline COLORREF colour_ref(form::colour c) {
    return RGB(c.red, c.green, c.blue);
}

struct control_entry {
    const form::control_description* description;
    HWND window = nullptr;
    HFONT font = nullptr;
    HBRUSH background = nullptr;
};

struct window::parts {
    const form::window_description* description = nullptr;
    HINSTANCE instance = nullptr;
    HWND form = nullptr;
    HBRUSH form_background = nullptr;
    // The dots per inch the window is laid out at: the description's lengths and font heights are
    // scaled by dpi / 96.
    int dpi = 96;
    // In the order of the description, one for each of its controls.
    std::vector<control_entry> controls;
    event_sink* sink = nullptr;
    preview_source* preview = nullptr;
    // A failure inside the window procedure, carried out of DispatchMessageW.
    std::exception_ptr failure_in_procedure;
    // The button that Enter or Space went down on, and which of the two keys it was.
    HWND key_pressed_button = nullptr;
    WPARAM pressing_key = 0;
    // The focus as it was when the window last lost the activation.
    HWND focus_before_deactivation = nullptr;
    // The preview window while it is open: its rich edit control, the phone-width check box, the
    // line of what it leaves out and the list of warnings; the document it shows, with how many
    // characters of the control each of its blocks takes (empty where that is not known), the
    // dots per inch it draws at, whether a refresh waits in its queue or on its timer, and how
    // long the last drawing took and when it ended (milliseconds of the system's tick).
    HWND preview_window = nullptr;
    HWND preview_view = nullptr;
    HWND preview_phone = nullptr;
    HWND preview_left_out = nullptr;
    HWND preview_warning_list = nullptr;
    HFONT preview_font = nullptr;
    text::preview_document preview_shown;
    std::vector<std::size_t> preview_lengths;
    double preview_width = 0.0;  // that the document's tables were fitted to, CSS pixels
    int preview_dpi = 96;
    bool preview_refresh_posted = false;
    bool preview_refresh_timed = false;
    unsigned long long preview_cost = 0;
    unsigned long long preview_drawn_at = 0;
    // The paragraphs that the last drawing aligns after streaming, a share at a time with the
    // window answering between; those before `preview_aligned` are done.
    std::vector<aligned_paragraph> preview_unaligned;
    std::size_t preview_aligned = 0;
    bool preview_align_posted = false;
    // Whether the build initialised COM in this thread, which the accessible objects of the
    // controls need to reach screen readers.
    bool com_initialised = false;

    const control_entry* entry_of(HWND window) const {
        for (const control_entry& entry : controls)
            if (entry.window == window) return &entry;
        return nullptr;
    }

    bool is_ours(HWND window) const {
        return window != nullptr && form != nullptr && (window == form || IsChild(form, window));
    }

    bool is_edit_box(HWND window) const {
        const control_entry* entry = entry_of(window);
        return entry != nullptr && entry->description->kind == form::control_kind::edit_box;
    }

    bool is_button(HWND window) const {
        const control_entry* entry = entry_of(window);
        return entry != nullptr && entry->description->kind == form::control_kind::command_button;
    }

    HWND checked(handle target) const {
        HWND window = reinterpret_cast<HWND>(target);
        if (target == 0 || !IsWindow(window) || !is_ours(window))
            throw failure(error::no_such_window, {});
        return window;
    }

    // The place of a control in the description, or the window itself for anything else.
    place place_of(HWND window) const {
        for (std::size_t i = 0; i < controls.size(); ++i)
            if (controls[i].window == window) return i;
        return window_itself;
    }

    // The typed event of `source` to the attached sink (input_rules.cpp).
    void raise(HWND source, event_kind kind);

    // Message handlers of the window procedure. The look (build.cpp):
    LRESULT on_control_colour(HDC dc, HWND control);
    void on_draw_button(const DRAWITEMSTRUCT& item);
    // The window moved to a display of another scale (build.cpp): `suggested` is where the system
    // puts it.
    void on_dpi_changed(int new_dpi, const RECT& suggested);
    // The outer size the window has at `new_dpi` (build.cpp).
    SIZE outer_size_at(int new_dpi) const;
    // What input does (input_rules.cpp):
    void on_command(WPARAM wparam, LPARAM lparam);
    bool on_system_command(WPARAM command);
    void on_close();
    void on_activate(WPARAM wparam);
    void on_destroy();
    void copy_text();
    void copy_graphic();
    // The click of a label by its key or a screen reader's default action: raised as the mouse
    // raises it, only while the label is shown and no box holds the window; false when it was
    // not (input_rules.cpp).
    bool press_label(HWND label);
    // Alt with the letter of a label; true when the message is used up (input_rules.cpp).
    bool on_label_key(const MSG& message);

    // What screen readers are told (accessibility.cpp): the label that names the edit box; after
    // a label's text was set, the change of the edit box's name or of the label's description
    // that it makes, told to them.
    HWND edit_box_label() const;
    void follow_label_text(HWND label);

    // The preview (preview_window.cpp): opened or brought up from the window menu; told that the
    // box's text or the title has changed, it reads them again once the message handling gets back
    // to its queue; its window's own messages.
    HWND edit_box() const;
    void open_preview();
    void preview_follows_change();
    void refresh_preview();
    void on_preview_size();
    void on_preview_focus();
    void on_preview_dpi_changed(int new_dpi, const RECT& suggested);
    void on_preview_phone_width();
    void draw_preview(text::preview_document document, bool anew);
    void align_preview(unsigned long long most_ms);
    HWND new_preview_view();
    double preview_room() const;
    void on_preview_destroyed();

    // Keyboard handling before the messages reach their windows; true when the message is used up
    // (input_rules.cpp).
    bool pre_process(const MSG& message);
    void move_focus(bool backwards);
    // One window message: pre-processed, dispatched, and a failure inside rethrown.
    void handle(MSG& message);
};

// Registers the window class and creates the window with its window-menu additions and its
// controls, hidden, from `into.description` (build.cpp). Throws platform::failure when the system
// refuses.
void build_window(window::parts& into);
// Places and sizes the window and its controls and makes their fonts for `dpi`: the description's
// lengths scaled, the window's top left corner at `place` on the screen (build.cpp). Throws
// platform::failure when GDI refuses a font; the window then keeps the fonts it had.
void lay_out(window::parts& s, int dpi, POINT place);
// Destroys the window where it still exists and deletes the fonts and brushes of the build.
void take_down_window(window::parts& built);

// The parts that a window of the layer was created with (its creation parameter), kept with it at
// WM_NCCREATE; nothing for the few messages before that (input_rules.cpp).
window::parts* parts_of(HWND window, UINT message, LPARAM lparam);
// The window procedure of MAINFORM, which its window class names (input_rules.cpp).
LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Makes every press of the mouse on `button` a press, the second of a double-click too
// (input_rules.cpp).
void take_double_clicks_as_presses(HWND button);
void take_pastes_as_lines(HWND edit);
// The answer to WM_GETOBJECT for a control of MAINFORM: for OBJID_CLIENT, the system's accessible
// object of the control with what the program tells beside; 0 otherwise, for the control's own
// procedure to answer (accessibility.cpp).
LRESULT accessible_object(HWND control, WPARAM wparam, LPARAM lparam);
// Makes a label answer WM_GETOBJECT with accessible_object (accessibility.cpp).
void take_accessible_requests(HWND label);

}  // namespace bidloom::platform::win32
