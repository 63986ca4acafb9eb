#pragma once
// A window layer held in memory: MAINFORM's texts, visibility and focus, modal boxes answered from
// a script, and a seller whose input is played back one window message at a time. Events are raised
// the way a real window raises them; when the seller has nothing more to do, the window is closed.

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "form/window_description.hpp"
#include "platform/window_layer.hpp"

namespace bidloom::testing {

class memory_window;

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
    // The close box of MAINFORM.
    void close();
    // Something the seller does outside the program, between two messages.
    void meanwhile(std::function<void()> action);

  private:
    friend class memory_window;
    std::deque<std::function<void(memory_window&)>> steps_;
};

struct message_box {
    std::string owner;  // name of the owning control or window
    std::string caption;
    std::string text;
};

struct notice {
    platform::notice_kind kind;
    std::string caption;
    std::string text;
};

class memory_window final : public platform::window_layer {
  public:
    explicit memory_window(const form::window_description& description = form::mainform);

    // Input that waits while start-up runs; the window handles it when start-up lets it.
    seller_input during_start_up;
    // Input made once the program waits for it.
    seller_input seller;
    // Answers to the coming questions, in order; a question with none left fails the test.
    std::deque<platform::answer> answers;

    std::vector<message_box> questions;
    std::vector<message_box> messages;
    std::vector<notice> notices;
    // Every event raised, as "<source> <event>".
    std::vector<std::string> raised;

    // What the seller sees, also after the window was closed.
    const std::string& title() const { return title_; }
    const std::string& text(std::string_view control) const;
    bool visible(std::string_view control) const;
    // Name of the control with the keyboard focus, empty for none.
    std::string focus() const;

    // platform::window_layer
    void attach(platform::event_sink& sink) override { sink_ = &sink; }
    platform::handle form() override;
    platform::handle control(std::string_view name) override;
    void set_text(platform::handle target, std::string_view text) override;
    std::string get_text(platform::handle target) override;
    void show(platform::handle target, bool visible) override;
    void give_focus(platform::handle target) override;
    platform::answer ask(platform::handle owner, std::string_view caption,
                         std::string_view text) override;
    void tell(platform::handle owner, std::string_view caption, std::string_view text) override;
    void show_notice(platform::notice_kind kind, std::string_view caption,
                     std::string_view text) override;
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

    static constexpr platform::handle form_handle = 1;

    control_state& control_of(platform::handle target);
    const control_state* find(std::string_view name) const;
    control_state& named(std::string_view name);
    std::string name_of(platform::handle target) const;
    void raise(std::string_view source, std::string_view event);
    void run_step(seller_input& input);

    std::string title_;
    std::vector<control_state> controls_;
    platform::handle focus_ = 0;
    bool exists_ = true;
    platform::event_sink* sink_ = nullptr;
};

}  // namespace bidloom::testing
