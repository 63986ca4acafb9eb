/*
 * Turns keystrokes and clicks into INPUT arrays for give, which sends an array with SendInput and
 * runs the layer's message handling until the thread has taken as many key and button messages as
 * the array should produce. The count comes from a message hook on the calling thread, installed
 * by the first give and shared with later ones through taken_input. These calls therefore belong
 * on the thread that owns the layer's window. close_box stands apart: it sends no input and finds
 * its point by hit-testing the window.
 */
#include "platform/win32/real_input.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace bidloom::platform::win32 {

namespace {

// The mouse-button and key messages that this thread has taken from its queue: in the layer's
// message handling and in the system's own loops (the close box's) alike.
unsigned long taken_input = 0;
// Null until the hook is installed, then kept: a second hook would count the same messages twice.
HHOOK taking_hook = nullptr;

// Title-bar clicks arrive in the NC forms, and keys with Alt down in the SYS forms. The second
// press of a double-click can come as DBLCLK in place of DOWN, so the total stays four: down, up,
// double, up.
bool is_seller_input(UINT message) {
    switch (message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONUP:
        case WM_NCLBUTTONDBLCLK:
            return true;
        default:
            return false;
    }
}

// A peek with PM_NOREMOVE leaves the message in the queue to be seen again; counting it too would
// end the wait in give early.
LRESULT CALLBACK note_taken(int code, WPARAM removal, LPARAM message) {
    if (code == HC_ACTION && removal == PM_REMOVE &&
        is_seller_input(reinterpret_cast<const MSG*>(message)->message))
        ++taken_input;
    return CallNextHookEx(nullptr, code, removal, message);
}

unsigned long taken_so_far() {
    if (taking_hook == nullptr) {
        taking_hook = SetWindowsHookExW(WH_GETMESSAGE, note_taken, nullptr, GetCurrentThreadId());
        if (taking_hook == nullptr) ADD_FAILURE() << "no watch on the message queue";
    }
    return taken_input;
}

INPUT key_input(WORD virtual_key, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtual_key;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    return input;
}

INPUT pointer_move(POINT screen) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Absolute moves run from 0 to 65535 across the primary screen: at 1920 pixels wide, x = 1919
    // gives 65535 and x = 960 gives 32784.
    input.mi.dx = static_cast<LONG>(screen.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1));
    input.mi.dy = static_cast<LONG>(screen.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    return input;
}

INPUT left_button(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    return input;
}

// Every key and every mouse button going down or up is one message; a move of the pointer may be
// merged with another or be none.
bool makes_a_message(const INPUT& input) {
    constexpr DWORD buttons = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP;
    return input.type == INPUT_KEYBOARD ||
           (input.type == INPUT_MOUSE && (input.mi.dwFlags & buttons) != 0);
}

POINT centre_of(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace

void real_input::give(std::vector<INPUT> input) {
    const auto messages =
        static_cast<unsigned long>(std::count_if(input.begin(), input.end(), makes_a_message));
    // Puts the hook in place before the loop below takes anything; the counter keeps running
    // between calls, so only the difference from this start counts.
    const unsigned long taken_before = taken_so_far();
    SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
    // The limit only keeps input that went astray from holding the test program for ever.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        layer_.process_pending();
        // Input that closes the form can leave later messages without a receiver, so a vanished
        // form ends the wait as well.
        if (taken_input - taken_before >= messages || !layer_.form_exists()) return;
        if (std::chrono::steady_clock::now() > give_up) {
            ADD_FAILURE() << "the window took " << taken_input - taken_before << " of " << messages
                          << " input messages";
            return;
        }
        Sleep(1);
    }
}

void real_input::key(WORD virtual_key, bool down) {
    give({key_input(virtual_key, down)});
}

void real_input::hold_down(WORD virtual_key, int times) {
    // No key-up follows, so the key stays down until key(virtual_key, false) or another release.
    give(std::vector<INPUT>(static_cast<std::size_t>(times), key_input(virtual_key, true)));
}

void real_input::press(WORD virtual_key) {
    give({key_input(virtual_key, true), key_input(virtual_key, false)});
}

void real_input::press_with(WORD modifier, WORD virtual_key) {
    give({key_input(modifier, true), key_input(virtual_key, true), key_input(virtual_key, false),
          key_input(modifier, false)});
}

void real_input::choose_from_window_menu(WORD mnemonic) {
    // Alt is released before the mnemonic, which thus reaches the menu as a plain key. All six
    // events count as messages, including those the menu's loop takes.
    give({key_input(VK_MENU, true), key_input(VK_SPACE, true), key_input(VK_SPACE, false),
          key_input(VK_MENU, false), key_input(mnemonic, true), key_input(mnemonic, false)});
}

void real_input::click(HWND target) {
    POINT at = centre_of(target);
    // The system pairs two clicks only within half of SM_CXDOUBLECLK to either side of the first.
    // With a width of 4 and a centre at 100, single clicks alternate between 100 and 104 while
    // double-clicks use 96.
    if (single_clicks_right_) at.x += GetSystemMetrics(SM_CXDOUBLECLK);
    single_clicks_right_ = !single_clicks_right_;
    click_at(at);
}

void real_input::double_click(HWND target) {
    POINT at = centre_of(target);
    at.x -= GetSystemMetrics(SM_CXDOUBLECLK);
    give({pointer_move(at), left_button(MOUSEEVENTF_LEFTDOWN), left_button(MOUSEEVENTF_LEFTUP),
          left_button(MOUSEEVENTF_LEFTDOWN), left_button(MOUSEEVENTF_LEFTUP)});
}

void real_input::click_at(POINT screen) {
    give(
        {pointer_move(screen), left_button(MOUSEEVENTF_LEFTDOWN), left_button(MOUSEEVENTF_LEFTUP)});
}

std::optional<POINT> real_input::close_box(HWND form) {
    RECT frame{};
    GetWindowRect(form, &frame);
    // The close box lies in the title bar's right end.
    const LONG bottom = std::min(frame.bottom, frame.top + 64);
    const LONG left = std::max(frame.left, frame.right - 128);
    // Starts inside out, so that the first hit sets all four edges and a search without hits
    // leaves left beyond right.
    RECT box{frame.right, frame.bottom, frame.left, frame.top};
    for (LONG y = frame.top; y < bottom; ++y)
        for (LONG x = left; x < frame.right; ++x) {
            const LRESULT part = SendMessageW(form, WM_NCHITTEST, 0, MAKELPARAM(x, y));
            if (part != HTCLOSE) continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
        }
    if (box.left > box.right) return std::nullopt;
    // The edges are the outermost pixels hit, both inclusive: hits from x = 950 to 995 give 972.
    return POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
}

}  // namespace bidloom::platform::win32
