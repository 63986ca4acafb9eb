#pragma once
// A window layer held in memory: MAINFORM's texts, visibility and focus, modal boxes answered from
// a script, and a seller whose input is played back one window message at a time. Events are raised
// the way a real window raises them; when the seller has nothing more to do, the window is closed.

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "form/description/window_description.hpp"
#include "platform/window_layer.hpp"

namespace bidloom::platform::memory {

class window;

// The seller's input, in the order it is made. Each call is one window message.
class seller_input {
  public:
    // Replaces ED_FORM's content, as selecting everything and typing would.
    void type(std::string_view text);
    // A button click: press and release over the button.
    void press(std::string_view button);
    // A press of the left button over a label.
    void click(std::string_view label);
    // Two presses over a label, the second reported as the second of a double-click.
    void double_click(std::string_view label);
    // Tab, or Shift+Tab: the focus goes to the next stop of the form's Tab ring.
    void tab(bool backwards = false);
    // Enter: a new line at the end of ED_FORM where it has the focus, a click of the button that
    // has it.
    void enter();
    // Alt and a letter: a click of the label that the letter is the key of, while it is shown.
    void alt_key(char letter);
    // A screen reader's press action on a control: a click of a label that a key clicks, while it
    // is shown; nothing on another control.
    void press_action(std::string_view control);
    // The close box of MAINFORM.
    void close();
    // Something the seller does outside the program, between two messages.
    void meanwhile(std::function<void()> action);

  private:
    friend class window;
    std::deque<std::function<void(window&)>> steps_;
};

struct message_box {
    std::string owner;  // name of the owning control or window
    std::string caption;
    std::string text;
};

struct raised_event {
    std::string source;  // name of the control or window
    event_kind kind;
    bool operator==(const raised_event&) const = default;
};

struct notice {
    notice_kind kind;
    std::string caption;
    std::string text;
};

class window final : public window_layer {
  public:
    explicit window(const form::window_description& description = form::mainform);

    // Input that waits while start-up runs; the window handles it when start-up lets it.
    seller_input during_start_up;
    // Input made once the program waits for it.
    seller_input seller;
    // Answers to the coming questions, in order; a question with none left is a fault of the script
    // (std::logic_error).
    std::deque<answer> answers;

    std::vector<message_box> questions;
    std::vector<message_box> messages;
    std::vector<notice> notices;
    // Every event raised, in order.
    std::vector<raised_event> raised;

    // What the seller sees, also after the window was closed.
    const std::string& title() const { return title_; }
    const std::string& text(std::string_view control) const;
    bool visible(std::string_view control) const;
    // Name of the control with the keyboard focus, empty for none.
    std::string focus() const;
    // The HTML that the preview window would show for ED_FORM's text now; empty when the
    // program gave the window no preview.
    std::string preview_html() const;

    // window_layer
    void attach(event_sink& sink) override { sink_ = &sink; }
    void attach_preview(preview_source& source) override { preview_ = &source; }
    handle form() override;
    handle control(std::string_view name) override;
    void set_text(handle target, std::string_view text) override;
    std::string get_text(handle target) override;
    void show(handle target, bool visible) override;
    void give_focus(handle target) override;
    answer ask(handle owner, std::string_view caption, std::string_view text) override;
    void tell(handle owner, std::string_view caption, std::string_view text) override;
    void show_notice(notice_kind kind, std::string_view caption, std::string_view text) override;
    void process_pending() override;
    void process_one() override;
    bool form_exists() override { return exists_; }

  private:
    friend class seller_input;

    struct control_state {
        std::string name;
        form::control_kind kind;
        std::string text;
        bool visible;
    };

    static constexpr handle form_handle = 1;

    control_state& control_of(handle target);
    place place_of(handle target) const;
    const control_state* find(std::string_view name) const;
    control_state& named(std::string_view name);
    std::string name_of(handle target) const;
    void raise(std::string_view source, event_kind kind);
    void run_step(seller_input& input);

    const form::window_description& description_;
    std::string title_;
    std::vector<control_state> controls_;
    handle focus_ = 0;
    bool exists_ = true;
    event_sink* sink_ = nullptr;
    preview_source* preview_ = nullptr;
};

}  // namespace bidloom::platform::memory
