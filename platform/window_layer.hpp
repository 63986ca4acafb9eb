#pragma once
// The window layer as the program sees it: MAINFORM and its controls by handle, texts as code page
// 932 bytes, modal boxes, and window messages that user input turns into events. Implemented by
// platform/win32, platform/qt and the in-memory layer of the tests. Every operation that fails
// throws platform::failure.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bidloom::platform {

// Names MAINFORM or one of its controls; 0 names nothing.
using handle = std::uintptr_t;

enum class answer { yes, no };

enum class notice_kind {
    fatal_error,  // exclamation icon, OK and Help
    stop,         // exclamation icon, OK only
};

// What user input did to the window or one of its controls.
enum class event_kind {
    on,          // a button was pressed
    click,       // a label was pressed
    dblclick,    // the second press of a double-click on a label
    change,      // the edit box's text changed
    setfocus,    // the edit box took the keyboard focus
    killfocus,   // the edit box lost it
    queryclose,  // the window is asked to close
};

// Where an event comes from: the control at this place of the window description (0 for the first
// one), or the window itself.
using place = std::size_t;
inline constexpr place window_itself = static_cast<place>(-1);

// Takes the events that user input raises. The window layer calls it while it processes a window
// message.
class event_sink {
  public:
    virtual void raise(handle source, place from, event_kind kind) = 0;

  protected:
    ~event_sink() = default;
};

// What the preview window shows for the edit box's text: the HTML that the buyer will see. While
// the preview is open, the window layer asks it again after the box's text or MAINFORM's title
// (which names the mode) has changed, once the handler that changed them has returned; asking
// raises no event and changes nothing of the program.
class preview_source {
  public:
    virtual std::string preview_html(std::string_view box_text) = 0;

  protected:
    ~preview_source() = default;
};

class window_layer {
  public:
    virtual ~window_layer() = default;

    // Where the events of user input go from now on.
    virtual void attach(event_sink& sink) = 0;
    // What the preview window, opened from the window menu, shows from now on.
    virtual void attach_preview(preview_source& source) = 0;

    virtual handle form() = 0;
    // A control of MAINFORM by its name; error::no_such_control when none has it.
    virtual handle control(std::string_view name) = 0;

    // The window's title, a caption, a label's text or the whole content of ED_FORM (CR LF between
    // lines).
    virtual void set_text(handle target, std::string_view text) = 0;
    virtual std::string get_text(handle target) = 0;
    virtual void show(handle target, bool visible) = 0;
    virtual void give_focus(handle target) = 0;

    // A modal question with Yes and No, the question icon and Yes as the default; anything but Yes
    // is No.
    virtual answer ask(handle owner, std::string_view caption, std::string_view text) = 0;
    // A modal message with the exclamation icon and OK.
    virtual void tell(handle owner, std::string_view caption, std::string_view text) = 0;
    // The fatal-error or stop notice; owned by MAINFORM while that window exists.
    virtual void show_notice(notice_kind kind, std::string_view caption, std::string_view text) = 0;

    // Handles the window messages that are already waiting and returns without waiting for more.
    virtual void process_pending() = 0;
    // Waits for one window message and handles it.
    virtual void process_one() = 0;
    // False once MAINFORM has been closed and destroyed.
    virtual bool form_exists() = 0;
};

}  // namespace bidloom::platform
