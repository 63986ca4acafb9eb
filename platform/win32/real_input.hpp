#pragma once
// The seller's mouse and keyboard for the layer's tests: real input through the system's input
// queue, to whatever window lies under the pointer or has the keyboard focus. Each call returns
// once the window has taken the last of that input from the queue and handled it, with the events
// it raised already passed to the sink.

#include <windows.h>

#include <optional>
#include <vector>

#include "platform/win32/window.hpp"

namespace bidloom::platform::win32 {

class real_input {
  public:
    explicit real_input(window& layer) : layer_(layer) {}

    // A key going down (again, while it is held: a repeat) or up.
    void key(WORD virtual_key, bool down);
    // The key going down `times` times in one go: pressed, then repeating while it is held.
    void hold_down(WORD virtual_key, int times);
    void press(WORD virtual_key);
    // The key pressed while `modifier` (Shift, Ctrl) is held.
    void press_with(WORD modifier, WORD virtual_key);
    // The window menu opened with Alt+Space and its item of that mnemonic chosen, in one go: the
    // menu's own loop takes the keys that follow Alt+Space.
    void choose_from_window_menu(WORD mnemonic);

    // The left button pressed and released over the window, once or twice in quick succession.
    // Single clicks land a few pixels apart from one another and from double-clicks, so that two
    // of them in a row stay two clicks.
    void click(HWND target);
    void double_click(HWND target);
    // The left button pressed and released at a point of the screen.
    void click_at(POINT screen);

    // The middle of the close box in the title bar of the top-level window `form`, as the system
    // finds it under the pointer; nothing when the window has none.
    static std::optional<POINT> close_box(HWND form);

  private:
    // The input in one go, then the window's message handling until it has taken every key and
    // button message of it. A keystroke goes in one go so that the system's key state has it whole
    // whenever the display tells the system which keys are down (as it does after the window gains
    // the focus or the pointer).
    void give(std::vector<INPUT> input);

    window& layer_;
    bool single_clicks_right_ = false;
};

}  // namespace bidloom::platform::win32
