// MAINFORM as the Win32 layer builds it, driven with window messages and real keyboard input.

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "form/runtime.hpp"
#include "form/window_description.hpp"
#include "platform/failure.hpp"
#include "platform/win32/control_ids.hpp"
#include "platform/win32/fonts.hpp"
#include "form/runtime.hpp"
#include "platform/win32/window.hpp"
#include "platform/win32/system_text.hpp"
#include "form/captions.hpp"

namespace bidloom::platform::win32 {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// Keeps the events that input raises; the edit box's own notifications (CHANGE, SETFOCUS,
// KILLFOCUS) come with every key and focus change and are left out.
struct recording_sink final : event_sink {
    std::vector<std::pair<std::string, std::string>> events;
    void raise(handle, place from, event_kind kind) override {
        const std::string_view name = form::name_at(form::mainform, from);
        if (name == "ED_FORM") return;
        events.emplace_back(std::string(name), std::string(form::event_word(kind)));
    }
};

COLORREF colour_ref(form::colour c) {
    return RGB(c.red, c.green, c.blue);
}

class WindowTest : public ::testing::Test {
  protected:
    window layer{form::mainform};
    recording_sink sink;

    void SetUp() override {
        layer.attach(sink);
        layer.show_window(SW_SHOWNORMAL);
        SetForegroundWindow(form_window());
        layer.process_pending();
    }

    HWND form_window() { return reinterpret_cast<HWND>(layer.form()); }
    HWND control(std::string_view name) { return reinterpret_cast<HWND>(layer.control(name)); }

    RECT client_rect_of(HWND child) {
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, form_window(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    // Real key presses through the system's input queue, then the layer's message handling.
    void key(WORD virtual_key, bool down) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = virtual_key;
        input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
        SendInput(1, &input, sizeof input);
        settle();
    }
    void press(WORD virtual_key) {
        key(virtual_key, true);
        key(virtual_key, false);
    }
    // Lets the input reach the queue and handles it; no fixed wait beyond what the queue needs.
    void settle() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
        do {
            layer.process_pending();
            Sleep(5);
        } while (std::chrono::steady_clock::now() < until);
    }
};

TEST_F(WindowTest, BuildsEveryControlFromTheDescriptionInCreationOrder) {
    const auto& controls = form::mainform.controls;
    HWND child = GetWindow(form_window(), GW_CHILD);
    for (std::size_t i = 0; i < controls.size(); ++i, child = GetWindow(child, GW_HWNDNEXT)) {
        const form::control_description& d = controls[i];
        SCOPED_TRACE(std::string(d.name));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(GetDlgCtrlID(child), control_id(i));
        EXPECT_EQ(child, control(d.name));
        const RECT r = client_rect_of(child);
        EXPECT_EQ(r.left, d.x);
        EXPECT_EQ(r.top, d.y);
        EXPECT_EQ(r.right - r.left, d.width);
        EXPECT_EQ(r.bottom - r.top, d.height);
        EXPECT_EQ(IsWindowVisible(child) != 0, d.visible_at_start);
        EXPECT_EQ((GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP) != 0, d.tab_stop);
        EXPECT_EQ(layer.get_text(layer.control(d.name)), d.text);

        LOGFONTW font{};
        ASSERT_NE(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)),
                             sizeof font, &font),
                  0);
        EXPECT_EQ(font.lfHeight, -screen_pixel_height(d.font.points));
        EXPECT_EQ(font.lfWeight, d.font.bold ? FW_BOLD : FW_NORMAL);
        EXPECT_EQ(font.lfItalic != 0, d.font.italic);
        EXPECT_FALSE(font.lfUnderline);
        EXPECT_FALSE(font.lfStrikeOut);
        EXPECT_EQ(std::wstring(font.lfFaceName), installed_face(wide(d.font.face)));
    }
}

TEST_F(WindowTest, FontHeightFollowsTheDisplaysResolutionAndPhysicalHeight) {
    HDC screen = GetDC(nullptr);
    const int expected = form::font_pixel_height(11, GetDeviceCaps(screen, VERTRES),
                                                 GetDeviceCaps(screen, VERTSIZE));
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(screen_pixel_height(11), expected);
}

TEST_F(WindowTest, JapaneseFacesResolveToAnInstalledGothicFace) {
    for (std::string_view face : {form::gothic_face, form::pgothic_face}) {
        const std::wstring chosen = installed_face(wide(face));
        LOGFONTW wanted{};
        wanted.lfCharSet = DEFAULT_CHARSET;
        chosen.copy(wanted.lfFaceName, LF_FACESIZE - 1);
        bool found = false;
        HDC screen = GetDC(nullptr);
        EnumFontFamiliesExW(
            screen, &wanted,
            [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM flag) -> int {
                *reinterpret_cast<bool*>(flag) = true;
                return 0;
            },
            reinterpret_cast<LPARAM>(&found), 0);
        ReleaseDC(nullptr, screen);
        EXPECT_TRUE(found) << "no installed face for " << narrow(chosen);
    }
}

TEST_F(WindowTest, WindowHasAFixedFrameWithoutMaximiseAtItsPlace) {
    HWND f = form_window();
    const LONG style = GetWindowLongW(f, GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_CLIPCHILDREN);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & (WS_VSCROLL | WS_HSCROLL));
    RECT r{};
    GetWindowRect(f, &r);
    EXPECT_EQ(r.left, 52);
    EXPECT_EQ(r.top, 103);
    EXPECT_EQ(r.right - r.left, 520);
    EXPECT_EQ(r.bottom - r.top, 260);
    EXPECT_EQ(layer.get_text(layer.form()), form::form_title_at_creation);
    EXPECT_TRUE(GetClassLongPtrW(f, GCL_STYLE) & CS_DBLCLKS);
    LOGBRUSH brush{};
    GetObjectW(reinterpret_cast<HBRUSH>(GetClassLongPtrW(f, GCLP_HBRBACKGROUND)), sizeof brush,
               &brush);
    EXPECT_EQ(brush.lbColor, RGB(192, 192, 192));
    EXPECT_NE(GetClassLongPtrW(f, GCLP_HICON), 0u);
}

TEST_F(WindowTest, ControlStylesFollowTheirKind) {
    const LONG edit = GetWindowLongW(control("ED_FORM"), GWL_STYLE);
    EXPECT_EQ(edit & (ES_MULTILINE | WS_VSCROLL | WS_HSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN),
              ES_MULTILINE | WS_VSCROLL | WS_HSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN);
    EXPECT_FALSE(
        edit & (ES_AUTOVSCROLL | ES_UPPERCASE | ES_LOWERCASE | ES_PASSWORD | ES_CENTER | ES_RIGHT));
    EXPECT_TRUE(GetWindowLongW(control("ED_FORM"), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_FALSE(edit & WS_BORDER);

    const std::pair<const char*, LONG> labels[] = {
        {"T_MSG", SS_LEFT},     {"T_TODAY", SS_LEFT}, {"T_EDDAY", SS_LEFTNOWORDWRAP},
        {"T_CTDAY", SS_CENTER}, {"T_END", SS_CENTER}, {"T_CNVGO", SS_CENTER},
        {"T_CNVNG", SS_CENTER},
    };
    for (const auto& [name, alignment] : labels) {
        SCOPED_TRACE(name);
        const LONG style = GetWindowLongW(control(name), GWL_STYLE);
        EXPECT_EQ(style & SS_TYPEMASK, alignment);
        EXPECT_TRUE(style & SS_NOTIFY);
        EXPECT_FALSE(style & (WS_BORDER | SS_SUNKEN));
    }
}

TEST_F(WindowTest, ControlColoursComeFromTheDescription) {
    HDC dc = CreateCompatibleDC(nullptr);
    for (const form::control_description& d : form::mainform.controls) {
        if (d.kind == form::control_kind::command_button) continue;
        SCOPED_TRACE(std::string(d.name));
        const UINT message =
            d.kind == form::control_kind::edit_box ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC;
        const auto brush = reinterpret_cast<HBRUSH>(
            SendMessageW(form_window(), message, reinterpret_cast<WPARAM>(dc),
                         reinterpret_cast<LPARAM>(control(d.name))));
        EXPECT_EQ(GetTextColor(dc), colour_ref(d.text_colour));
        EXPECT_EQ(GetBkColor(dc), colour_ref(d.background));
        LOGBRUSH painted{};
        GetObjectW(brush, sizeof painted, &painted);
        EXPECT_EQ(painted.lbColor, colour_ref(d.background));
    }
    DeleteDC(dc);
}

TEST_F(WindowTest, ButtonsAreDrawnWhiteWithBlackCaptions) {
    for (const char* name : {"BT_1", "BT_2", "BT_3"}) {
        SCOPED_TRACE(name);
        HWND button = control(name);
        RECT r{};
        GetClientRect(button, &r);
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP picture = CreateCompatibleBitmap(screen, r.right, r.bottom);
        HGDIOBJ previous = SelectObject(dc, picture);
        SendMessageW(button, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        int white = 0, black = 0;
        for (int y = 0; y < r.bottom; ++y)
            for (int x = 0; x < r.right; ++x) {
                const COLORREF pixel = GetPixel(dc, x, y);
                white += pixel == RGB(255, 255, 255);
                black += pixel == RGB(0, 0, 0);
            }
        SelectObject(dc, previous);
        DeleteObject(picture);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        EXPECT_GT(white, r.right * r.bottom / 2);
        EXPECT_GT(black, 10);
    }
}

TEST_F(WindowTest, TextsCrossTheBoundaryAsCodePage932) {
    // 取消, a CR LF, half-width katakana, a backslash-second-byte character (ソ) and ASCII.
    const std::string text = "\x8E\xE6\x8F\xC1\r\n\xB8\xD8\xAF\xCC\x83\x5C<BR>\r\n";
    layer.set_text(layer.control("ED_FORM"), text);
    EXPECT_EQ(layer.get_text(layer.control("ED_FORM")), text);
    layer.set_text(layer.form(),
                    std::string(form::title_base) + std::string(form::text_mode_suffix));
    EXPECT_EQ(layer.get_text(layer.form()),
              std::string(form::title_base) + std::string(form::text_mode_suffix));

    // Code page 932 has two codes for "≒" (NEC row 13 and the JIS row): the round trip through
    // Unicode comes back with the JIS one.
    layer.set_text(layer.control("T_MSG"), "\x87\x90");
    EXPECT_EQ(layer.get_text(layer.control("T_MSG")), "\x81\xE0");

    // A lone lead byte is no character: it shows as the platform's replacement and breaks nothing.
    layer.set_text(layer.control("ED_FORM"), "a\x82");
    const std::string shown = layer.get_text(layer.control("ED_FORM"));
    EXPECT_EQ(shown.substr(0, 1), "a");
    EXPECT_GE(shown.size(), 2u);
    layer.set_text(layer.control("ED_FORM"), "\x82");
    layer.get_text(layer.control("ED_FORM"));

    layer.set_text(layer.control("ED_FORM"), "");
    EXPECT_EQ(layer.get_text(layer.control("ED_FORM")), "");
}

TEST_F(WindowTest, ShowAndHideChangeOnlyVisibility) {
    const handle convert = layer.control("T_CNVGO");
    layer.show(convert, true);
    EXPECT_TRUE(IsWindowVisible(control("T_CNVGO")));
    layer.show(convert, false);
    EXPECT_FALSE(IsWindowVisible(control("T_CNVGO")));
    EXPECT_EQ(layer.get_text(convert), form::convert_caption);
}

TEST_F(WindowTest, BadNamesAndHandlesAreFailuresWithTheProgramsNumbers) {
    const auto number_of = [](auto&& operation) {
        try {
            operation();
        } catch (const failure& f) {
            return f.error_number;
        }
        return 0;
    };
    EXPECT_EQ(number_of([&] { layer.control("ED_FORMS"); }), error::no_such_control);
    EXPECT_EQ(number_of([&] { layer.control("ed_form"); }), error::no_such_control);
    EXPECT_EQ(number_of([&] { layer.set_text(0, "x"); }), error::no_such_window);
    EXPECT_EQ(number_of([&] { layer.get_text(reinterpret_cast<handle>(GetDesktopWindow())); }),
              error::no_such_window);
    const handle edit = layer.control("ED_FORM");
    DestroyWindow(form_window());
    EXPECT_FALSE(layer.form_exists());
    EXPECT_EQ(number_of([&] { layer.set_text(edit, "x"); }), error::no_such_window);
    EXPECT_EQ(number_of([&] { layer.form(); }), error::no_such_window);
}

TEST_F(WindowTest, MousePressesOnLabelsAndClicksOnButtonsRaiseEvents) {
    struct {
        const char* control;
        UINT message;
        std::vector<std::pair<std::string, std::string>> raised;
    } const cases[] = {
        {"T_CTDAY", WM_LBUTTONDOWN, {{"T_CTDAY", "CLICK"}}},
        {"T_CTDAY", WM_LBUTTONDBLCLK, {{"T_CTDAY", "DBLCLICK"}}},
        {"T_MSG", WM_LBUTTONDOWN, {{"T_MSG", "CLICK"}}},
        {"T_CTDAY", WM_RBUTTONDOWN, {}},
        {"T_CTDAY", WM_LBUTTONUP, {}},
        {"BT_3", BM_CLICK, {{"BT_3", "ON"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + std::to_string(c.message));
        sink.events.clear();
        SendMessageW(control(c.control), c.message, c.message == BM_CLICK ? 0 : MK_LBUTTON,
                     MAKELPARAM(2, 2));
        layer.process_pending();
        EXPECT_EQ(sink.events, c.raised);
    }

    // Two quick clicks on a button are two clicks, although the second press comes as a
    // double-click.
    sink.events.clear();
    for (UINT message :
         std::initializer_list<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
        SendMessageW(control("BT_1"), message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON,
                     MAKELPARAM(4, 4));
    layer.process_pending();
    EXPECT_THAT(sink.events, ElementsAre(Pair("BT_1", "ON"), Pair("BT_1", "ON")));
}

TEST_F(WindowTest, TabGoesRoundTheButtonsAndTheWindowItselfOnKeyDown) {
    layer.give_focus(layer.control("ED_FORM"));
    const std::vector<HWND> round = {control("BT_1"), control("BT_2"), control("BT_3"),
                                     form_window(), control("ED_FORM")};
    for (HWND expected : round) {
        key(VK_TAB, true);
        EXPECT_EQ(GetFocus(), expected);  // on the key down
        key(VK_TAB, false);
    }
    key(VK_SHIFT, true);
    press(VK_TAB);
    EXPECT_EQ(GetFocus(), form_window());
    press(VK_TAB);
    EXPECT_EQ(GetFocus(), control("BT_3"));
    key(VK_SHIFT, false);

    // Held down, Tab moves the focus once.
    layer.give_focus(layer.control("ED_FORM"));
    key(VK_TAB, true);
    key(VK_TAB, true);
    key(VK_TAB, true);
    key(VK_TAB, false);
    EXPECT_EQ(GetFocus(), control("BT_1"));
    EXPECT_THAT(sink.events, IsEmpty());
}

TEST_F(WindowTest, EnterInTheEditBoxIsANewLineAndPressesNoButton) {
    layer.give_focus(layer.control("ED_FORM"));
    press('A');
    press(VK_RETURN);
    press('B');
    EXPECT_EQ(layer.get_text(layer.control("ED_FORM")), "a\r\nb");
    EXPECT_EQ(GetFocus(), control("ED_FORM"));
    EXPECT_THAT(sink.events, IsEmpty());

    // Ctrl+Tab reaches the edit box and leaves the focus there.
    key(VK_CONTROL, true);
    press(VK_TAB);
    key(VK_CONTROL, false);
    EXPECT_EQ(GetFocus(), control("ED_FORM"));
}

TEST_F(WindowTest, EnterAndSpaceOnAButtonClickItOnKeyUpWithThePressedLookMeanwhile) {
    for (WORD pressing : {WORD(VK_RETURN), WORD(VK_SPACE)}) {
        SCOPED_TRACE(pressing);
        sink.events.clear();
        layer.give_focus(layer.control("BT_3"));
        key(pressing, true);
        key(pressing, true);  // a repeat
        EXPECT_TRUE(SendMessageW(control("BT_3"), BM_GETSTATE, 0, 0) & BST_PUSHED);
        EXPECT_THAT(sink.events, IsEmpty());
        key(pressing, false);
        EXPECT_FALSE(SendMessageW(control("BT_3"), BM_GETSTATE, 0, 0) & BST_PUSHED);
        EXPECT_THAT(sink.events, ElementsAre(Pair("BT_3", "ON")));
    }
}

TEST_F(WindowTest, CloseRequestsDestroyTheWindowAtOnce) {
    for (WPARAM command : {WPARAM(0), WPARAM(SC_CLOSE)}) {
        window other(form::mainform);
        recording_sink other_sink;
        other.attach(other_sink);
        other.show_window(SW_SHOWNORMAL);
        HWND f = reinterpret_cast<HWND>(other.form());
        if (command == 0)
            PostMessageW(f, WM_CLOSE, 0, 0);
        else
            PostMessageW(f, WM_SYSCOMMAND, command, 0);
        for (int i = 0; i < 100 && other.form_exists(); ++i) other.process_pending();
        EXPECT_FALSE(other.form_exists());
        EXPECT_THAT(other_sink.events, ElementsAre(Pair("MAINFORM", "QUERYCLOSE")));
        other.process_one();  // returns at once for a window that is gone
    }
}

TEST_F(WindowTest, WindowMenuCopiesAnEmptyTextAndAPictureOfTheClientArea) {
    HMENU menu = GetSystemMenu(form_window(), FALSE);
    const int count = GetMenuItemCount(menu);
    ASSERT_GE(count, 2);
    wchar_t caption[64] = {};
    GetMenuStringW(menu, static_cast<UINT>(count - 1), caption, 64, MF_BYPOSITION);
    EXPECT_EQ(narrow(caption), form::copy_menu);
    MENUITEMINFOW separator{};
    separator.cbSize = sizeof separator;
    separator.fMask = MIIM_FTYPE;
    GetMenuItemInfoW(menu, static_cast<UINT>(count - 2), TRUE, &separator);
    EXPECT_TRUE(separator.fType & MFT_SEPARATOR);
    HMENU copy = GetSubMenu(menu, count - 1);
    ASSERT_NE(copy, nullptr);
    GetMenuStringW(copy, 0, caption, 64, MF_BYPOSITION);
    EXPECT_EQ(narrow(caption), form::copy_text_item);
    GetMenuStringW(copy, 1, caption, 64, MF_BYPOSITION);
    EXPECT_EQ(narrow(caption), form::copy_graphic_item);

    SendMessageW(form_window(), WM_SYSCOMMAND, copy_text_command, 0);
    ASSERT_TRUE(OpenClipboard(nullptr));
    const auto* unicode = static_cast<const wchar_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
    ASSERT_NE(unicode, nullptr);
    EXPECT_EQ(std::wstring(unicode), L"");
    CloseClipboard();

    SendMessageW(form_window(), WM_SYSCOMMAND, copy_graphic_command, 0);
    ASSERT_TRUE(OpenClipboard(nullptr));
    auto picture = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_NE(picture, nullptr);
    BITMAP size{};
    GetObjectW(picture, sizeof size, &size);
    CloseClipboard();
    RECT client{};
    GetClientRect(form_window(), &client);
    EXPECT_EQ(size.bmWidth, client.right);
    EXPECT_EQ(size.bmHeight, client.bottom);
}

}  // namespace
}  // namespace bidloom::platform::win32
