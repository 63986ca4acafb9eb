// The Win32 window layer meets the contract of every window layer, with the seller's input as
// Windows delivers it: the mouse and the keyboard through the system's input queue to the real
// windows.

#include <windows.h>

#include <ole2.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "form/description/window_description.hpp"
#include "platform/win32/real_input.hpp"
#include "platform/win32/system_text.hpp"
#include "platform/win32/window.hpp"
#include "tests/contract/window_layer_contract.hpp"

namespace bidloom::platform::win32 {
namespace {

// Gives the shared contract tests a real MAINFORM: clicks and keys go through real_input, the
// accessible action through COM, and the focus is read back from the system. Control names are
// turned into window handles at each call.
class win32_under_test final : public contract::layer_under_test {
  public:
    // Real input goes to the window in front, so the form is shown, brought to the foreground and
    // its waiting messages are handled before a test sends anything.
    win32_under_test() {
        window_.show_window(SW_SHOWNORMAL);
        SetForegroundWindow(form_window());
        window_.process_pending();
    }

    window_layer& layer() override { return window_; }
    void press_button(std::string_view name) override { input_.click(control_window(name)); }
    void click_label(std::string_view name) override { input_.click(control_window(name)); }
    void double_click_label(std::string_view name) override {
        input_.double_click(control_window(name));
    }
    void press_tab(bool shift) override {
        if (shift)
            input_.press_with(VK_SHIFT, VK_TAB);
        else
            input_.press(VK_TAB);
    }
    void press_enter() override { input_.press(VK_RETURN); }
    // A letter's virtual-key code equals its upper-case ASCII code, so `letter` must be upper
    // case: 'P' is 0x50, the P key, but 'p' is 0x70, which is F1.
    void press_with_alt(char letter) override {
        input_.press_with(VK_MENU, static_cast<WORD>(letter));
    }
    void press_action(std::string_view name) override {
        // As a screen reader does it, through the control's accessible object.
        IAccessible* accessible = nullptr;
        // On failure the assertion returns from this method, so the null pointer is not used
        // below.
        ASSERT_EQ(AccessibleObjectFromWindow(control_window(name), static_cast<DWORD>(OBJID_CLIENT),
                                             __uuidof(IAccessible),
                                             reinterpret_cast<void**>(&accessible)),
                  S_OK);
        // CHILDID_SELF asks for the action of the control itself, not of an element inside it.
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        accessible->accDoDefaultAction(self);
        accessible->Release();
        window_.process_pending();
    }
    void close_window() override {
        const std::optional<POINT> close_box = real_input::close_box(form_window());
        ASSERT_TRUE(close_box.has_value()) << "MAINFORM has no close box";
        input_.click_at(*close_box);
    }
    // GetFocus knows only the calling thread's windows: it gives null, and so an empty name here,
    // when another program has the focus. A window outside the form is told by its class, so that
    // a failed comparison shows where the focus went.
    std::string focused() override {
        HWND focus = GetFocus();
        if (focus == nullptr || !window_.form_exists()) return "";
        if (focus == form_window()) return std::string(form::mainform.name);
        for (const form::control_description& control : form::mainform.controls)
            if (focus == control_window(control.name)) return std::string(control.name);
        wchar_t class_name[64] = {};
        GetClassNameW(focus, class_name, 64);
        return "a window of class " + narrow(class_name) + " outside MAINFORM";
    }

  private:
    HWND form_window() { return reinterpret_cast<HWND>(window_.form()); }
    HWND control_window(std::string_view name) {
        return reinterpret_cast<HWND>(window_.control(name));
    }

    // Must stay declared before input_, which is built from it and is destroyed first.
    window window_{form::mainform};
    real_input input_{window_};
};

using contract::window_layer_contract;
// Each call of the factory makes a new window.
INSTANTIATE_TEST_SUITE_P(win32, window_layer_contract,
                         ::testing::Values(contract::layer_factory{
                             [] { return std::make_unique<win32_under_test>(); }}));

}  // namespace
}  // namespace bidloom::platform::win32
