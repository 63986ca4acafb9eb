// The preview window of bidloom.exe, opened from the window menu by real input: what it shows in
// either mode as the seller types and converts, and that closing it or MAINFORM does what it did.

#include <gtest/gtest.h>

#include <string>

#include "form/description/captions.hpp"
#include "platform/win32/control_ids.hpp"
#include "tests/wine/driver.hpp"
#include "tests/wine/mode_title.hpp"

namespace bidloom::wine_tests {
namespace {

// ［赤本日限り］の特価 / ＃送料無料＃
constexpr wchar_t typed_listing[] =
    L"\xFF3B\x8D64\x672C\x65E5\x9650\x308A\xFF3D\x306E\x7279\x4FA1\n"
    L"\xFF03\x9001\x6599\x7121\x6599\xFF03";
// The same after 実行 and 変換, as the page shows it: 本日限りの特価 / 送料無料
constexpr wchar_t converted_page[] =
    L"\x672C\x65E5\x9650\x308A\x306E\x7279\x4FA1\r\x9001\x6599\x7121\x6599";

// The paragraphs of the preview's rich edit control, each ending in CR.
std::wstring shown_in(HWND preview) {
    std::wstring text = wide_text_of(GetWindow(preview, GW_CHILD));
    for (std::size_t at = text.find(L"\r\n"); at != std::wstring::npos; at = text.find(L"\r\n", at))
        text.erase(at + 1, 1);
    return text;
}

// Pixels of exactly that colour in the window, as the screen shows it.
int pixels_of(HWND window, COLORREF colour) {
    RECT r{};
    GetWindowRect(window, &r);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, r.right - r.left, r.bottom - r.top);
    HGDIOBJ previous = SelectObject(memory, picture);
    BitBlt(memory, 0, 0, r.right - r.left, r.bottom - r.top, screen, r.left, r.top, SRCCOPY);
    int count = 0;
    for (int y = 0; y < r.bottom - r.top; ++y)
        for (int x = 0; x < r.right - r.left; ++x) count += GetPixel(memory, x, y) == colour;
    SelectObject(memory, previous);
    DeleteObject(picture);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return count;
}

class Preview : public ::testing::Test {
  protected:
    scratch_folder folder{L"bidloom-preview"};

    static HWND open_preview(const running_program& bidloom) {
        choose_from_window_menu('P');
        HWND preview = nullptr;
        wait_until([&] { return (preview = bidloom.preview()) != nullptr; });
        return preview;
    }

    static bool preview_becomes(HWND preview, const std::wstring& expected) {
        return wait_until([&] { return shown_in(preview) == expected; });
    }
};

TEST_F(Preview, ShowsWhatTheBuyerWillSeeInEitherModeAsTheSellerTypes) {
    running_program bidloom(folder.path);
    ASSERT_TRUE(bidloom.wait_started());
    bidloom.bring_to_front();
    type(typed_listing);
    const std::string plain = narrow(std::wstring(typed_listing).replace(10, 1, L"\r\n"));
    ASSERT_TRUE(wait_until([&] { return bidloom.text("ED_FORM") == plain; }));

    HWND preview = open_preview(bidloom);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(wide_text_of(preview), wide(form::preview_title));
    EXPECT_EQ(GetWindow(preview, GW_OWNER), bidloom.form());
    EXPECT_EQ(GetWindowLongW(preview, GWL_STYLE) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    // TEXT mode: what 実行 and 変換 would give, the box and the mode left as they are.
    EXPECT_TRUE(preview_becomes(preview, converted_page)) << narrow(shown_in(preview));
    EXPECT_EQ(bidloom.text("ED_FORM"), plain);
    EXPECT_EQ(bidloom.title(), mode_title(form::text_mode_suffix));
    EXPECT_EQ(bidloom.focus(), bidloom.control("ED_FORM"));
    Sleep(200);  // the paint
    EXPECT_GT(pixels_of(preview, RGB(255, 0, 0)), 20) << "本日限り is not drawn red";

    // Typed on: it follows.
    type(L"\xFF01");  // ！
    EXPECT_TRUE(preview_becomes(preview, std::wstring(converted_page) + L"\xFF01"))
        << narrow(shown_in(preview));

    // HTML mode shows the box as it is: the marks until 変換 makes tags of them.
    click(bidloom.control("BT_1"));
    ASSERT_TRUE(wait_until([&] { return bidloom.title() == mode_title(form::html_mode_suffix); }));
    EXPECT_TRUE(
        preview_becomes(preview, std::wstring(typed_listing).replace(10, 1, L"\r") + L"\xFF01"))
        << narrow(shown_in(preview));
    click(bidloom.control("T_CNVGO"));
    EXPECT_TRUE(preview_becomes(preview, std::wstring(converted_page) + L"\xFF01"))
        << narrow(shown_in(preview));
}

TEST_F(Preview, ClosingItLeavesTheProgramAndClosingMainformEndsBoth) {
    running_program bidloom(folder.path);
    ASSERT_TRUE(bidloom.wait_started());
    bidloom.bring_to_front();
    type(L"abc");
    ASSERT_TRUE(wait_until([&] { return bidloom.text("ED_FORM") == "abc"; }));

    // The preview's own close box closes only the preview.
    HWND preview = open_preview(bidloom);
    ASSERT_NE(preview, nullptr);
    POINT close_box = close_box_of(preview);
    ASSERT_GE(close_box.x, 0) << "no close box found";
    click_at(close_box);
    ASSERT_TRUE(wait_until([&] { return bidloom.preview() == nullptr; }));
    EXPECT_FALSE(bidloom.wait_exit(std::chrono::milliseconds(200)).has_value());
    EXPECT_EQ(bidloom.text("ED_FORM"), "abc");
    EXPECT_EQ(bidloom.title(), mode_title(form::text_mode_suffix));
    EXPECT_EQ(bidloom.focus(), bidloom.control("ED_FORM"));

    // MAINFORM's close box ends the program, the preview with it.
    preview = open_preview(bidloom);
    ASSERT_NE(preview, nullptr);
    close_box = close_box_of(bidloom.form());
    ASSERT_GE(close_box.x, 0) << "no close box found";
    click_at(close_box);
    EXPECT_EQ(bidloom.wait_exit(), 0u);
    EXPECT_FALSE(IsWindow(preview));
}

}  // namespace
}  // namespace bidloom::wine_tests
