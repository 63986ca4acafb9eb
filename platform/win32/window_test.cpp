// MAINFORM as the Win32 layer builds it: its native look, its window menu, and what the keyboard
// and the mouse do to it beyond the contract of every window layer (contract_test.cpp), driven with
// window messages and real input.

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "form/description/captions.hpp"
#include "form/description/window_description.hpp"
#include "platform/failure.hpp"
#include "platform/win32/control_ids.hpp"
#include "platform/win32/display_scale.hpp"
#include "platform/win32/fonts.hpp"
#include "platform/win32/real_input.hpp"
#include "platform/win32/system_text.hpp"
#include "platform/win32/window.hpp"
#include "tests/contract/window_layer_contract.hpp"

namespace bidloom::platform::win32 {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A COLORREF keeps red in its lowest byte, so pure red is 0x0000FF; RGB does the packing.
COLORREF colour_ref(form::colour c) {
    return RGB(c.red, c.green, c.blue);
}

// Gives each test a new MAINFORM on the screen, a sink that records the events it raises, and a
// source of keyboard and mouse input. The input object holds on to the layer, so it is declared
// after it and destroyed before it.
class WindowTest : public ::testing::Test {
  protected:
    window layer{form::mainform};
    contract::recording_sink sink;
    real_input input{layer};

    void SetUp() override {
        // Attached before the window is shown, so the sink is in place when the first messages are
        // handled.
        layer.attach(sink);
        layer.show_window(SW_SHOWNORMAL);
        // Real keystrokes go to the foreground window, so the form has to be that before a test
        // types. The messages this causes are handled before the test body starts.
        SetForegroundWindow(form_window());
        layer.process_pending();
    }

    // A handle of the layer carries the value of the HWND, so a cast is enough to call Windows
    // directly.
    HWND form_window() { return reinterpret_cast<HWND>(layer.form()); }
    HWND control(std::string_view name) { return reinterpret_cast<HWND>(layer.control(name)); }

    RECT client_rect_of(HWND child) {
        RECT r{};
        GetWindowRect(child, &r);
        // A null source window means screen coordinates. The rectangle is treated as two points,
        // so both corners are moved into the form's client area.
        MapWindowPoints(nullptr, form_window(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
};

TEST_F(WindowTest, BuildsEveryControlFromTheDescriptionInCreationOrder) {
    const auto& controls = form::mainform.controls;
    // Walks the children from the top of the Z order, which has to agree with the order of the
    // description. A control that is missing or out of place makes the comparisons after it fail
    // as well.
    HWND child = GetWindow(form_window(), GW_CHILD);
    for (std::size_t i = 0; i < controls.size(); ++i, child = GetWindow(child, GW_HWNDNEXT)) {
        const form::control_description& d = controls[i];
        SCOPED_TRACE(std::string(d.name));
        // Stops here when the form has fewer children than described, since the checks below need
        // a real window.
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(GetDlgCtrlID(child), control_id(i));
        // Looking the control up by name must lead to the same window as its place in the order.
        EXPECT_EQ(child, control(d.name));
        const RECT r = client_rect_of(child);
        EXPECT_EQ(r.left, d.x);
        EXPECT_EQ(r.top, d.y);
        EXPECT_EQ(r.right - r.left, d.width);
        EXPECT_EQ(r.bottom - r.top, d.height);
        // This holds although the form is shown: IsWindowVisible needs the parents visible too,
        // which SetUp has seen to, so the answer depends on the control's own state.
        EXPECT_EQ(IsWindowVisible(child) != 0, d.visible_at_start);
        EXPECT_EQ((GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP) != 0, d.tab_stop);

        LOGFONTW font{};
        ASSERT_NE(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)),
                             sizeof font, &font),
                  0);
        // A negative lfHeight asks for the height of the characters, while a positive one would
        // include the internal leading of the cell.
        EXPECT_EQ(font.lfHeight, -screen_pixel_height(d.font.points));
        EXPECT_EQ(font.lfWeight, d.font.bold ? FW_BOLD : FW_NORMAL);
        EXPECT_EQ(font.lfItalic != 0, d.font.italic);
        EXPECT_FALSE(font.lfUnderline);
        EXPECT_FALSE(font.lfStrikeOut);
        // The described face may not be installed, so the expected name goes through the same
        // choice of an installed face.
        EXPECT_EQ(std::wstring(font.lfFaceName), installed_face(wide(d.font.face)));
    }
}

TEST_F(WindowTest, FontHeightFollowsTheDisplaysResolutionAndPhysicalHeight) {
    HDC screen = GetDC(nullptr);
    // VERTRES is the display's height in pixels and VERTSIZE its height in millimetres; the
    // expected value is worked out from these two and not from the logical DPI.
    const int expected = form::font_pixel_height(11, GetDeviceCaps(screen, VERTRES),
                                                 GetDeviceCaps(screen, VERTSIZE));
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(screen_pixel_height(11), expected);
}

TEST_F(WindowTest, JapaneseFacesResolveToAnInstalledGothicFace) {
    for (std::string_view face : {form::gothic_face, form::pgothic_face}) {
        const std::wstring chosen = installed_face(wide(face));
        LOGFONTW wanted{};
        // DEFAULT_CHARSET with a face name lists that face in whatever character sets it has, so
        // the charset cannot hide it.
        wanted.lfCharSet = DEFAULT_CHARSET;
        // At most 31 of the 32 units are filled; the zeroed structure supplies the terminating
        // null.
        chosen.copy(wanted.lfFaceName, LF_FACESIZE - 1);
        bool found = false;
        HDC screen = GetDC(nullptr);
        // The callback runs only when a matching font exists. It sets the flag through the LPARAM
        // and returns 0, which ends the enumeration at the first match.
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
    // The style bits state what the user can do: a caption, a window menu and minimising, but no
    // maximising and no sizing border.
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
    // The position and the outer size, frame included, in pixels at 96 DPI.
    EXPECT_EQ(r.left, 52);
    EXPECT_EQ(r.top, 103);
    EXPECT_EQ(r.right - r.left, 520);
    EXPECT_EQ(r.bottom - r.top, 260);
    EXPECT_EQ(layer.get_text(layer.form()), form::form_title_at_creation);
    // Without CS_DBLCLKS the form would receive two ordinary presses instead of a double-click
    // message.
    EXPECT_TRUE(GetClassLongPtrW(f, GCL_STYLE) & CS_DBLCLKS);
    LOGBRUSH brush{};
    GetObjectW(reinterpret_cast<HBRUSH>(GetClassLongPtrW(f, GCLP_HBRBACKGROUND)), sizeof brush,
               &brush);
    // The background is a class brush, so its colour is read back from the brush object.
    EXPECT_EQ(brush.lbColor, RGB(192, 192, 192));
    EXPECT_NE(GetClassLongPtrW(f, GCLP_HICON), 0u);
}

TEST_F(WindowTest, OnADisplayOfAnotherScaleTheWindowIsRescaledWhereTheSystemPutsIt) {
    HWND f = form_window();
    // The scale goes up, down and finally back to 96. Sizes worked out from the previous scale
    // would gather rounding errors on the way, and the last round would not meet the described
    // values exactly.
    for (const int dpi : {144, 192, 120, 96}) {
        SCOPED_TRACE(dpi);
        // The suggested rectangle is only 10 by 10 pixels, on purpose unlike the form: for 144 it
        // runs from 344, 244 to 354, 254. The window must take its place from here but its size
        // from the answer to WM_GETDPISCALEDSIZE.
        RECT suggested{200 + dpi, 100 + dpi, 210 + dpi, 110 + dpi};
        SIZE asked{};
        // TRUE tells the system that the handler has filled in the size itself, instead of leaving
        // it to linear scaling.
        EXPECT_TRUE(SendMessageW(f, WM_GETDPISCALEDSIZE, static_cast<WPARAM>(dpi),
                                 reinterpret_cast<LPARAM>(&asked)));
        // The new DPI travels twice in the WPARAM, for the x axis in the low word and for the y
        // axis in the high word.
        SendMessageW(f, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        RECT r{};
        GetWindowRect(f, &r);
        EXPECT_EQ(r.left, suggested.left);
        EXPECT_EQ(r.top, suggested.top);
        EXPECT_EQ(r.right - r.left, asked.cx);
        EXPECT_EQ(r.bottom - r.top, asked.cy);
        if (dpi == 96) {
            EXPECT_EQ(asked.cx, form::mainform.width);
            EXPECT_EQ(asked.cy, form::mainform.height);
        } else {
            // Away from 96 the outer size only has a lower bound, with 8 pixels of slack: at 144
            // the width must exceed 520 * 144 / 96 - 8 = 772.
            EXPECT_GT(asked.cx, form::mainform.width * dpi / 96 - 8);
            EXPECT_GT(asked.cy, form::mainform.height * dpi / 96 - 8);
        }
        for (const form::control_description& d : form::mainform.controls) {
            SCOPED_TRACE(std::string(d.name));
            const RECT c = client_rect_of(control(d.name));
            // Controls are placed in client coordinates, so their scaled values are exact,
            // whatever the frame measures.
            EXPECT_EQ(c.left, scaled(d.x, dpi));
            EXPECT_EQ(c.top, scaled(d.y, dpi));
            EXPECT_EQ(c.right - c.left, scaled(d.width, dpi));
            EXPECT_EQ(c.bottom - c.top, scaled(d.height, dpi));
            LOGFONTW font{};
            ASSERT_NE(
                GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control(d.name), WM_GETFONT, 0, 0)),
                           sizeof font, &font),
                0);
            // The height is first rounded to whole pixels for the screen and then scaled, the
            // order that pixel_height_at must keep as well.
            EXPECT_EQ(font.lfHeight, -scaled(screen_pixel_height(d.font.points), dpi));
            EXPECT_EQ(font.lfWeight, d.font.bold ? FW_BOLD : FW_NORMAL);
        }
    }
}

// Halves round away from zero, for negative lengths too: 154.5 becomes 155 and -4.5 becomes -5.
// Integer division alone would cut them to 154 and -4.
TEST_F(WindowTest, DescribedLengthsAreScaledAndRoundedOnce) {
    EXPECT_EQ(scaled(520, 96), 520);
    EXPECT_EQ(scaled(103, 144), 155);  // 154.5
    EXPECT_EQ(scaled(15, 144), 23);    // 22.5
    EXPECT_EQ(scaled(13, 120), 16);    // 16.25
    EXPECT_EQ(scaled(1, 120), 1);      // 1.25
    EXPECT_EQ(scaled(-3, 144), -5);    // -4.5
    EXPECT_EQ(pixel_height_at(11, 96), screen_pixel_height(11));
    // Doubling a height that is already whole loses nothing, so at 192 DPI it is exactly twice the
    // value at 96.
    EXPECT_EQ(pixel_height_at(11, 192), 2 * screen_pixel_height(11));
}

TEST_F(WindowTest, ControlStylesFollowTheirKind) {
    // Comparing the masked bits with the full set demands that each of the five styles is present;
    // a plain truth test would pass with one.
    const LONG edit = GetWindowLongW(control("ED_FORM"), GWL_STYLE);
    EXPECT_EQ(edit & (ES_MULTILINE | WS_VSCROLL | WS_HSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN),
              ES_MULTILINE | WS_VSCROLL | WS_HSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN);
    EXPECT_FALSE(
        edit & (ES_AUTOVSCROLL | ES_UPPERCASE | ES_LOWERCASE | ES_PASSWORD | ES_CENTER | ES_RIGHT));
    // The sunken edge is an extended style, so it is read from GWL_EXSTYLE; WS_BORDER would add a
    // second, flat line.
    EXPECT_TRUE(GetWindowLongW(control("ED_FORM"), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_FALSE(edit & WS_BORDER);

    // The alignment expected of each label, listed here so that a change in the description has to
    // be made in the test as well.
    const std::pair<const char*, LONG> labels[] = {
        {"T_MSG", SS_LEFT},     {"T_TODAY", SS_LEFT}, {"T_EDDAY", SS_LEFTNOWORDWRAP},
        {"T_CTDAY", SS_CENTER}, {"T_END", SS_CENTER}, {"T_CNVGO", SS_CENTER},
        {"T_CNVNG", SS_CENTER},
    };
    for (const auto& [name, alignment] : labels) {
        SCOPED_TRACE(name);
        const LONG style = GetWindowLongW(control(name), GWL_STYLE);
        // The static types are numbers in the low bits and not separate flags. SS_LEFT is 0, so it
        // can only be recognised by comparing the masked value.
        EXPECT_EQ(style & SS_TYPEMASK, alignment);
        // A static control without SS_NOTIFY lets the mouse through to its parent and reports no
        // clicks.
        EXPECT_TRUE(style & SS_NOTIFY);
        EXPECT_FALSE(style & (WS_BORDER | SS_SUNKEN));
    }
}

TEST_F(WindowTest, ControlColoursComeFromTheDescription) {
    // A memory DC is enough, because the handler only sets colours on it and nothing is drawn.
    HDC dc = CreateCompatibleDC(nullptr);
    for (const form::control_description& d : form::mainform.controls) {
        // Buttons do not take their colours from these messages; their look is checked from their
        // pixels in the next test.
        if (d.kind == form::control_kind::command_button) continue;
        SCOPED_TRACE(std::string(d.name));
        const UINT message =
            d.kind == form::control_kind::edit_box ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC;
        // Asks the form what a control asks before it paints: the handler sets text and background
        // colour on the DC and returns the brush for the rest of the area.
        const auto brush = reinterpret_cast<HBRUSH>(
            SendMessageW(form_window(), message, reinterpret_cast<WPARAM>(dc),
                         reinterpret_cast<LPARAM>(control(d.name))));
        EXPECT_EQ(GetTextColor(dc), colour_ref(d.text_colour));
        EXPECT_EQ(GetBkColor(dc), colour_ref(d.background));
        LOGBRUSH painted{};
        GetObjectW(brush, sizeof painted, &painted);
        // The brush must match the text background, or the letters would stand in boxes of another
        // colour.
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
        // Made from the screen DC: a new memory DC holds a monochrome bitmap, and a bitmap
        // compatible with it would have no colours.
        HBITMAP picture = CreateCompatibleBitmap(screen, r.right, r.bottom);
        HGDIOBJ previous = SelectObject(dc, picture);
        // Has the button draw its client area into the bitmap, so the result does not depend on
        // what covers it on the screen.
        SendMessageW(button, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        int white = 0, black = 0;
        for (int y = 0; y < r.bottom; ++y)
            for (int x = 0; x < r.right; ++x) {
                const COLORREF pixel = GetPixel(dc, x, y);
                // A comparison counts as 1 or 0, so the sums are numbers of pixels.
                white += pixel == RGB(255, 255, 255);
                black += pixel == RGB(0, 0, 0);
            }
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
        // first.
        SelectObject(dc, previous);
        DeleteObject(picture);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        // More than half must be white, and more than ten pixels pure black. Smoothed letter edges
        // are grey and count for neither, so the limits are kept loose.
        EXPECT_GT(white, r.right * r.bottom / 2);
        EXPECT_GT(black, 10);
    }
}

TEST_F(WindowTest, CodePage932TextsComeBackAsTheSystemConvertsThem) {
    // Code page 932 has two codes for "≒" (NEC row 13 and the JIS row): the round trip through
    // Unicode comes back with the JIS one.
    layer.set_text(layer.control("T_MSG"), "\x87\x90");
    EXPECT_EQ(layer.get_text(layer.control("T_MSG")), "\x81\xE0");

    // A lone lead byte is no character: it shows as the platform's replacement and breaks nothing.
    layer.set_text(layer.control("ED_FORM"), "a\x82");
    const std::string shown = layer.get_text(layer.control("ED_FORM"));
    EXPECT_EQ(shown.substr(0, 1), "a");
    // The number of bytes is left open because the replacement character is the platform's choice;
    // it only has to leave something after the "a".
    EXPECT_GE(shown.size(), 2u);
    layer.set_text(layer.control("ED_FORM"), "\x82");
    // With the lone lead byte as the whole text, reading it back must still end without a failure.
    EXPECT_NO_THROW(layer.get_text(layer.control("ED_FORM")));
}

TEST_F(WindowTest, WindowsOutsideMainformAreNoSuchWindow) {
    // A window of this process that is none of MAINFORM's.
    HWND stranger = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(stranger, nullptr);
    // One window of another owner and one of this very process: belonging to the process is not
    // enough to be accepted.
    for (HWND outside : {GetDesktopWindow(), stranger}) {
        SCOPED_TRACE(reinterpret_cast<std::uintptr_t>(outside));
        const handle target = reinterpret_cast<handle>(outside);
        // Wrapped as functions so that the four operations can share one check of the failure they
        // throw.
        const std::function<void()> operations[] = {
            [&] { layer.set_text(target, "x"); },
            [&] { layer.get_text(target); },
            [&] { layer.show(target, true); },
            [&] { layer.give_focus(target); },
        };
        for (const auto& operation : operations) {
            // Set back for each operation, so the number of an earlier failure cannot stand in for
            // one that did not come.
            int number = 0;
            try {
                operation();
            } catch (const failure& f) {
                number = f.error_number;
            }
            EXPECT_EQ(number, error::no_such_window);
        }
    }
    DestroyWindow(stranger);
}

TEST_F(WindowTest, AWindowDestroyedFromOutsideEndsTheMessageHandling) {
    // Destroys the window behind the layer's back, so the layer has to notice it through IsWindow.
    DestroyWindow(form_window());
    EXPECT_FALSE(layer.form_exists());
    // Both return at once: there is no window left to wait for.
    layer.process_pending();
    // Without its check of the form this call would wait in GetMessageW for a message that may not
    // come.
    layer.process_one();
    // Losing the window this way must not reach the program as an event.
    EXPECT_THAT(sink.texts(), IsEmpty());
}

TEST_F(WindowTest, OnlyTheLeftButtonGoingDownOnALabelRaisesAnEvent) {
    struct {
        UINT message;
        std::vector<std::string> raised;
    } const cases[] = {
        {WM_LBUTTONDOWN, {"T_CTDAY CLICK"}},  // the messages do reach the label
        {WM_RBUTTONDOWN, {}},
        {WM_RBUTTONDBLCLK, {}},
        {WM_LBUTTONUP, {}},
        {WM_MOUSEMOVE, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        sink.events.clear();
        // SendMessageW delivers the message straight to the label; the call after it handles
        // whatever was posted in answer, so a late event would be recorded too.
        SendMessageW(control("T_CTDAY"), c.message, MK_LBUTTON, MAKELPARAM(2, 2));
        layer.process_pending();
        EXPECT_EQ(sink.texts(), c.raised);
    }
}

TEST_F(WindowTest, TwoQuickClicksOnAButtonAreTwoPresses) {
    // The second press comes as a double-click, which an owner-drawn button would not click.
    input.double_click(control("BT_1"));
    EXPECT_THAT(sink.texts(), ElementsAre("BT_1 ON", "BT_1 ON"));
}

TEST_F(WindowTest, TabMovesTheFocusOnTheKeyDownAndOnceWhileItIsHeld) {
    // One key-down is a tap, three are a key that is held and repeating.
    for (int downs : {1, 3}) {
        SCOPED_TRACE(downs);
        layer.give_focus(layer.control("ED_FORM"));
        input.hold_down(VK_TAB, downs);
        // Checked before the key goes up, which shows that the move belongs to the key-down. If
        // repeats counted, three of them would have carried the focus past BT_1.
        EXPECT_EQ(GetFocus(), control("BT_1"));
        input.key(VK_TAB, false);
        // The release must not move the focus a second time.
        EXPECT_EQ(GetFocus(), control("BT_1"));
    }
    EXPECT_THAT(sink.texts(), IsEmpty());
}

TEST_F(WindowTest, CtrlTabGoesToTheEditBoxAndLeavesTheFocusThere) {
    layer.give_focus(layer.control("ED_FORM"));
    input.press_with(VK_CONTROL, VK_TAB);
    // The focus starts in the edit box and must still be there, where Tab alone would have moved
    // it to BT_1.
    EXPECT_EQ(GetFocus(), control("ED_FORM"));
    EXPECT_THAT(sink.texts(), IsEmpty());
}

TEST_F(WindowTest, EnterAndSpaceOnAButtonClickItOnKeyUpWithThePressedLookMeanwhile) {
    for (WORD pressing : {WORD(VK_RETURN), WORD(VK_SPACE)}) {
        SCOPED_TRACE(pressing);
        sink.events.clear();
        layer.give_focus(layer.control("BT_3"));
        input.hold_down(pressing, 2);  // pressed and repeating
        // While the key is down the button looks pressed but has raised nothing, even though the
        // key has repeated.
        EXPECT_TRUE(SendMessageW(control("BT_3"), BM_GETSTATE, 0, 0) & BST_PUSHED);
        EXPECT_THAT(sink.texts(), IsEmpty());
        input.key(pressing, false);
        EXPECT_FALSE(SendMessageW(control("BT_3"), BM_GETSTATE, 0, 0) & BST_PUSHED);
        // Two key-downs and one release give a single click.
        EXPECT_THAT(sink.texts(), ElementsAre("BT_3 ON"));
    }
}

TEST_F(WindowTest, AKeyGoingUpOnAnotherControlThanItWentDownOnClicksNothing) {
    layer.give_focus(layer.control("BT_2"));
    input.key(VK_SPACE, true);
    // Taking the focus away while the key is down has to cancel the press, so that BT_2 does not
    // stay pressed and BT_3 does not react to a release whose key-down it never got.
    layer.give_focus(layer.control("BT_3"));
    input.key(VK_SPACE, false);
    EXPECT_FALSE(SendMessageW(control("BT_2"), BM_GETSTATE, 0, 0) & BST_PUSHED);
    EXPECT_THAT(sink.texts(), IsEmpty());
}

TEST_F(WindowTest, ActivatedAgainTheWindowGivesTheFocusBackToItsControl) {
    // A button and the edit box, so the restored focus cannot be a fixed default control.
    for (const char* name : {"BT_2", "ED_FORM"}) {
        SCOPED_TRACE(name);
        layer.give_focus(layer.control(name));
        // A visible popup of the same thread, since GetActiveWindow only knows the windows of the
        // calling thread.
        HWND elsewhere = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 700, 500, 100,
                                         100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(elsewhere, nullptr);
        SetForegroundWindow(elsewhere);
        layer.process_pending();
        // Proves that the form really lost the activation; otherwise the checks below would pass
        // without testing anything.
        ASSERT_NE(GetActiveWindow(), form_window());
        SetForegroundWindow(form_window());
        layer.process_pending();
        EXPECT_EQ(GetActiveWindow(), form_window());
        EXPECT_EQ(GetFocus(), control(name));
        DestroyWindow(elsewhere);
        layer.process_pending();
    }
}

TEST_F(WindowTest, WindowMenuCopiesAnEmptyTextAndAPictureOfTheClientArea) {
    // FALSE returns the menu as this window has changed it; TRUE would reset it to the standard
    // one.
    HMENU menu = GetSystemMenu(form_window(), FALSE);
    const int count = GetMenuItemCount(menu);
    ASSERT_GE(count, 3);
    // The copy menu comes just before the preview's item, the last one.
    wchar_t caption[64] = {};
    // Positions count from 0: in a menu of 9 items the preview's is 8, the copy menu 7 and the
    // separator 6.
    GetMenuStringW(menu, static_cast<UINT>(count - 2), caption, 64, MF_BYPOSITION);
    EXPECT_EQ(narrow(caption), form::copy_menu);
    MENUITEMINFOW separator{};
    // The system needs the structure's size to know which version of it the caller uses.
    separator.cbSize = sizeof separator;
    separator.fMask = MIIM_FTYPE;
    // TRUE makes the second argument a position and not a command number.
    GetMenuItemInfoW(menu, static_cast<UINT>(count - 3), TRUE, &separator);
    EXPECT_TRUE(separator.fType & MFT_SEPARATOR);
    HMENU copy = GetSubMenu(menu, count - 2);
    ASSERT_NE(copy, nullptr);
    GetMenuStringW(copy, 0, caption, 64, MF_BYPOSITION);
    EXPECT_EQ(narrow(caption), form::copy_text_item);
    GetMenuStringW(copy, 1, caption, 64, MF_BYPOSITION);
    EXPECT_EQ(narrow(caption), form::copy_graphic_item);

    // Sends the command that choosing the item would send, so no menu has to be opened.
    SendMessageW(form_window(), WM_SYSCOMMAND, copy_text_command, 0);
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The handle stays the clipboard's property: it is not freed here, and it is read before the
    // clipboard is closed.
    const auto* unicode = static_cast<const wchar_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
    ASSERT_NE(unicode, nullptr);
    // The format must be present and hold an empty string, which differs from a clipboard without
    // text.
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
    // A client rectangle starts at 0, 0, so its right and bottom are the width and the height.
    EXPECT_EQ(size.bmWidth, client.right);
    EXPECT_EQ(size.bmHeight, client.bottom);
}

// Unicode text on the clipboard, as another program leaves it.
void put_on_clipboard(std::wstring_view text) {
    // ASSERT_TRUE can only leave a function that returns void. It ends this helper alone, and the
    // calling test goes on.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The clipboard wants movable global memory, here with room for one more unit, the terminating
    // null.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    ASSERT_NE(memory, nullptr);
    auto* units = static_cast<wchar_t*>(GlobalLock(memory));
    std::copy(text.begin(), text.end(), units);
    units[text.size()] = L'\0';
    GlobalUnlock(memory);
    // On success the memory belongs to the system from here on, so it is not freed.
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

// Long texts compared without printing them: their lengths and where they part.
::testing::AssertionResult same_text(const std::string& held, const std::string& expected) {
    if (held == expected) return ::testing::AssertionSuccess();
    // With both ends given, the search stops at the end of the shorter text: "abc" against "abcd"
    // part at byte 3.
    const auto parted = std::mismatch(held.begin(), held.end(), expected.begin(), expected.end());
    return ::testing::AssertionFailure()
           << held.size() << " bytes held, " << expected.size() << " expected, parting at byte "
           << (parted.first - held.begin());
}

// A listing several times the system's default limit of the edit box (32,767 characters; 30,000
// under Wine) takes the seller's keys at its end, and a paste of several times that limit arrives
// whole, also into a box that holds such a listing already.
TEST_F(WindowTest, TheEditBoxTakesTypingAndPastesFarBeyondTheSystemsDefaultLimit) {
    // Each line has 79 bytes: 4 for the two Japanese characters, a space, 72 letters and the line
    // break. The loop stops after 1,519 lines, at 120,001 bytes.
    std::string listing;
    while (listing.size() < 120'000) listing += "\x8F\xA4\x95\x69 " + std::string(72, 'a') + "\r\n";
    // Here a line has 77 units, because each Japanese character is one UTF-16 unit; 1,299 lines
    // make 100,023 units.
    std::wstring pasted;
    while (pasted.size() < 100'000) pasted += L"\x5546\x54C1 " + std::wstring(72, L'b') + L"\r\n";
    const handle box = layer.control("ED_FORM");

    layer.set_text(box, listing);
    layer.give_focus(box);
    // Moves the caret behind the listing, so that the typed characters land at its end.
    input.press_with(VK_CONTROL, VK_END);
    // 'X' is a virtual key pressed without Shift, so a small x arrives; Enter adds the line break
    // "\r\n".
    input.press('X');
    input.press(VK_RETURN);
    EXPECT_TRUE(same_text(layer.get_text(box), listing + "x\r\n"));

    put_on_clipboard(pasted);
    input.press_with(VK_CONTROL, 'V');
    // One more key after the paste shows that the box still takes typing when it holds both texts.
    input.press('Y');
    EXPECT_TRUE(same_text(layer.get_text(box), listing + "x\r\n" + narrow(pasted) + "y"));

    // The same paste into the empty box.
    layer.set_text(box, "");
    // The clipboard still holds the text, since pasting does not remove it.
    input.press_with(VK_CONTROL, 'V');
    EXPECT_TRUE(same_text(layer.get_text(box), narrow(pasted)));
}
}  // namespace
}  // namespace bidloom::platform::win32
