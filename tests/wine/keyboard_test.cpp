// bidloom.exe without a mouse, under Wine: Alt and the letters of 変換, 取消 and the day count,
// given as real keys; and what a screen reader in another process reads and does through MSAA.

#include <windows.h>

#include <ole2.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <string>

#include "form/description/captions.hpp"
#include "schedule/schedule.hpp"
#include "tests/wine/driver.hpp"
#include "tests/wine/mode_title.hpp"

namespace bidloom::wine_tests {
namespace {

// ＋大, as typed, after 実行 and after 変換.
const std::wstring typed = L"\xFF0B\x5927";
std::string typed_text() {
    return narrow(typed);
}
std::string html_text() {
    return narrow(typed + L"<BR>\r\n");
}
std::string converted_text() {
    return narrow(L"<BIG>\x5927</BIG><BR>\r\n");
}

class Keyboard : public ::testing::Test {
  protected:
    scratch_folder folder{L"bidloom-keys"};

    static void ready(running_program& bidloom) {
        ASSERT_NE(bidloom.form(), nullptr) << "no window appeared";
        ASSERT_TRUE(bidloom.wait_started());
        bidloom.bring_to_front();
        ASSERT_TRUE(wait_until([&] { return bidloom.focus() == bidloom.control("ED_FORM"); }));
    }

    static bool text_becomes(const running_program& bidloom, std::string_view control,
                             const std::string& expected) {
        return wait_until([&] { return bidloom.text(control) == expected; });
    }

    // 実行 by the keyboard: Tab to BT_1 and Space; the focus goes back to the box.
    static void execute_by_keys(const running_program& bidloom) {
        press(VK_TAB);
        ASSERT_TRUE(wait_until([&] { return bidloom.focus() == bidloom.control("BT_1"); }));
        press(VK_SPACE);
        ASSERT_TRUE(
            wait_until([&] { return bidloom.title() == mode_title(form::html_mode_suffix); }));
        ASSERT_TRUE(wait_until([&] { return bidloom.focus() == bidloom.control("ED_FORM"); }));
    }
};

TEST_F(Keyboard, AltHAltTAndAltNDoWhatAClickDoesInHtmlMode) {
    running_program bidloom(folder.path);
    ready(bidloom);
    type(typed);
    ASSERT_TRUE(text_becomes(bidloom, "ED_FORM", typed_text()));
    execute_by_keys(bidloom);

    press_with(VK_MENU, 'H');
    EXPECT_TRUE(text_becomes(bidloom, "ED_FORM", converted_text())) << bidloom.text("ED_FORM");
    press_with(VK_MENU, 'T');
    EXPECT_TRUE(text_becomes(bidloom, "ED_FORM", html_text())) << bidloom.text("ED_FORM");
    press_with(VK_MENU, 'H');
    EXPECT_TRUE(text_becomes(bidloom, "ED_FORM", converted_text())) << bidloom.text("ED_FORM");
    press_with(VK_MENU, 'N');
    EXPECT_TRUE(text_becomes(bidloom, "T_CTDAY", schedule::length_label(6)));
    press_with(VK_MENU, 'N');
    EXPECT_TRUE(text_becomes(bidloom, "T_CTDAY", schedule::length_label(7)));

    // The keys left no menu open and took no focus: typing goes on into the box, where the caret
    // stood after 変換 put its text there.
    EXPECT_EQ(bidloom.focus(), bidloom.control("ED_FORM"));
    type(L"x");
    EXPECT_TRUE(wait_until([&] {
        const std::string now = bidloom.text("ED_FORM");
        return now.size() == converted_text().size() + 1 && now.find('x') != std::string::npos;
    })) << bidloom.text("ED_FORM");
    EXPECT_EQ(bidloom.title(), mode_title(form::html_mode_suffix));
}

TEST_F(Keyboard, InTextModeAltHAndAltTDoNothingAsTheirLabelsAreHidden) {
    running_program bidloom(folder.path);
    ready(bidloom);
    type(typed);
    ASSERT_TRUE(text_becomes(bidloom, "ED_FORM", typed_text()));
    // A conversion first, so that 取消 would have a text to put back.
    execute_by_keys(bidloom);
    press_with(VK_MENU, 'H');
    ASSERT_TRUE(text_becomes(bidloom, "ED_FORM", converted_text()));
    // Back to TEXT: Tab twice to BT_2, Space.
    press(VK_TAB);
    press(VK_TAB);
    ASSERT_TRUE(wait_until([&] { return bidloom.focus() == bidloom.control("BT_2"); }));
    press(VK_SPACE);
    ASSERT_TRUE(wait_until([&] { return bidloom.title() == mode_title(form::text_mode_suffix); }));
    ASSERT_FALSE(bidloom.visible("T_CNVGO"));

    press_with(VK_MENU, 'H');
    press_with(VK_MENU, 'T');
    // Keys are handled in order: once Alt+N has stepped the day count, the two before it are done.
    press_with(VK_MENU, 'N');
    ASSERT_TRUE(text_becomes(bidloom, "T_CTDAY", schedule::length_label(6)));
    EXPECT_EQ(bidloom.text("ED_FORM"), typed_text());
    EXPECT_EQ(bidloom.text("T_MSG"), form::text_mode_message);
    EXPECT_EQ(bidloom.title(), mode_title(form::text_mode_suffix));
    EXPECT_EQ(bidloom.focus(), bidloom.control("ED_FORM"));
}

// The accessible object of a control of the running program, as a screen reader gets it.
struct accessible_control {
    IAccessible* object = nullptr;
    explicit accessible_control(HWND control) {
        AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&object));
    }
    ~accessible_control() {
        if (object != nullptr) object->Release();
    }
    accessible_control(const accessible_control&) = delete;
    accessible_control& operator=(const accessible_control&) = delete;

    using getter = HRESULT (STDMETHODCALLTYPE IAccessible::*)(VARIANT, BSTR*);
    std::wstring text(getter get) const {
        BSTR text = nullptr;
        (object->*get)(self(), &text);
        std::wstring result = text != nullptr ? std::wstring(text, SysStringLen(text)) : L"";
        SysFreeString(text);
        return result;
    }
    HRESULT do_default_action() const { return object->accDoDefaultAction(self()); }

    static VARIANT self() {
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        return self;
    }
};

TEST_F(Keyboard, AScreenReaderReadsTheBoxsNameAndPressesTheLabels) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    {
        running_program bidloom(folder.path);
        ready(bidloom);
        type(typed);
        ASSERT_TRUE(text_becomes(bidloom, "ED_FORM", typed_text()));
        {
            accessible_control box(bidloom.control("ED_FORM"));
            ASSERT_NE(box.object, nullptr);
            EXPECT_EQ(box.text(&IAccessible::get_accName), wide(form::text_mode_message));
            accessible_control days(bidloom.control("T_CTDAY"));
            ASSERT_NE(days.object, nullptr);
            EXPECT_EQ(days.text(&IAccessible::get_accDescription),
                      L"\x30AA\x30FC\x30AF\x30B7\x30E7\x30F3\x671F\x9593 5\x65E5 Alt+N");
            EXPECT_EQ(days.text(&IAccessible::get_accKeyboardShortcut), L"Alt+N");
            EXPECT_EQ(days.do_default_action(), S_OK);
            EXPECT_TRUE(text_becomes(bidloom, "T_CTDAY", schedule::length_label(6)));
            accessible_control convert(bidloom.control("T_CNVGO"));
            ASSERT_NE(convert.object, nullptr);
            EXPECT_EQ(convert.text(&IAccessible::get_accKeyboardShortcut), L"Alt+H");
            // Hidden in TEXT mode: nothing is done.
            convert.do_default_action();
        }
        execute_by_keys(bidloom);
        accessible_control box(bidloom.control("ED_FORM"));
        ASSERT_NE(box.object, nullptr);
        EXPECT_EQ(bidloom.text("ED_FORM"), html_text());
        EXPECT_EQ(box.text(&IAccessible::get_accName), wide(form::html_mode_message));
        accessible_control convert(bidloom.control("T_CNVGO"));
        ASSERT_NE(convert.object, nullptr);
        EXPECT_EQ(convert.do_default_action(), S_OK);
        EXPECT_TRUE(text_becomes(bidloom, "ED_FORM", converted_text()));
    }
    CoUninitialize();
}

}  // namespace
}  // namespace bidloom::wine_tests
