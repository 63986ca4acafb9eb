#pragma once
// The contract that every window layer meets, as one suite of tests over the window_layer
// interface: the texts come back byte for byte, failures carry the program's numbers, input raises
// the events of its control, Tab goes round the form's ring, Enter in the edit box is a new line,
// Alt and a label's letter or a screen reader's press action click that label, and the close box
// ends the window. Each layer's test program instantiates the suite with a
// factory of its own:
//
//     using bidloom::contract::window_layer_contract;
//     INSTANTIATE_TEST_SUITE_P(qt, window_layer_contract,
//                              ::testing::Values(bidloom::contract::layer_factory{make_qt_layer}));

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_layer.hpp"

namespace bidloom::contract {

// A window layer built from form::mainform and shown, with the seller's input delivered the way
// that layer's platform delivers it. Every input call returns once the layer has handled it, with
// the events it raised already passed to the attached sink.
class layer_under_test {
  public:
    virtual ~layer_under_test() = default;

    virtual platform::window_layer& layer() = 0;

    // The mouse pressed and released over a button.
    virtual void press_button(std::string_view name) = 0;
    // A press of the left mouse button over a label.
    virtual void click_label(std::string_view name) = 0;
    // Two quick presses over a label.
    virtual void double_click_label(std::string_view name) = 0;
    // Tab, or Shift+Tab, on the keyboard, to whatever has the focus.
    virtual void press_tab(bool shift) = 0;
    // Enter on the keyboard, to whatever has the focus.
    virtual void press_enter() = 0;
    // Alt held while the key of that letter (upper case) is pressed, to whatever has the focus.
    virtual void press_with_alt(char letter) = 0;
    // The press action that a screen reader offers for the control, done where the control has
    // one.
    virtual void press_action(std::string_view name) = 0;
    // The window's close box.
    virtual void close_window() = 0;
    // The name of the control with the keyboard focus, "MAINFORM" for the window itself, empty for
    // none.
    virtual std::string focused() = 0;
};

using layer_factory = std::function<std::unique_ptr<layer_under_test>()>;

// How a failed case names its parameter; the instantiation's prefix names the layer.
inline void PrintTo(const layer_factory&, std::ostream* out) {
    *out << "the layer of this test program";
}

// Keeps the events raised, as "<control> <event>"; the edit box's own CHANGE, SETFOCUS and
// KILLFOCUS come with every key and focus change and are left out.
class recording_sink final : public platform::event_sink {
  public:
    struct event {
        platform::handle source;
        std::string text;
    };
    std::vector<event> events;

    void raise(platform::handle source, platform::place from, platform::event_kind kind) override;
    std::vector<std::string> texts() const;
};

class window_layer_contract : public ::testing::TestWithParam<layer_factory> {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<layer_under_test> seller;
    recording_sink sink;
    platform::window_layer& layer() { return seller->layer(); }
};

}  // namespace bidloom::contract
