// The window held in memory meets the contract of every window layer.

#include <gtest/gtest.h>

#include <memory>

#include "platform/memory/window.hpp"
#include "tests/contract/window_layer_contract.hpp"

namespace bidloom::platform::memory {
namespace {

// The seller's input goes into the window's queue and is handled at once, as a real window
// handles a message that arrives while the program waits.
class memory_under_test final : public contract::layer_under_test {
  public:
    window_layer& layer() override { return window_; }
    void press_button(std::string_view name) override {
        now([&](seller_input& s) { s.press(name); });
    }
    void click_label(std::string_view name) override {
        now([&](seller_input& s) { s.click(name); });
    }
    void double_click_label(std::string_view name) override {
        now([&](seller_input& s) { s.double_click(name); });
    }
    void press_tab(bool shift) override {
        now([&](seller_input& s) { s.tab(shift); });
    }
    void press_enter() override {
        now([](seller_input& s) { s.enter(); });
    }
    void press_with_alt(char letter) override {
        now([letter](seller_input& s) { s.alt_key(letter); });
    }
    void press_action(std::string_view name) override {
        now([&](seller_input& s) { s.press_action(name); });
    }
    void close_window() override {
        now([](seller_input& s) { s.close(); });
    }
    std::string focused() override { return window_.focus(); }

  private:
    template <typename Input>
    void now(Input&& input) {
        input(window_.during_start_up);
        window_.process_pending();
    }

    window window_;
};

using contract::window_layer_contract;
INSTANTIATE_TEST_SUITE_P(memory, window_layer_contract,
                         ::testing::Values(contract::layer_factory{
                             [] { return std::make_unique<memory_under_test>(); }}));

}  // namespace
}  // namespace bidloom::platform::memory
