// The preview window of bidloom.exe, opened from the window menu by real input: what it shows in
// either mode as the seller types and converts, and that closing it or MAINFORM does what it did.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/description/captions.hpp"
#include "platform/win32/control_ids.hpp"
#include "platform/win32/preview_window.hpp"
#include "tests/wine/driver.hpp"
#include "tests/wine/mode_title.hpp"
#include "text/preview_document.hpp"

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

// The rows of a list box of another process, as code page 932.
std::vector<std::string> rows_of(HWND list) {
    std::vector<std::string> rows;
    const auto count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int k = 0; k < count; ++k) {
        const auto length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(k), 0);
        std::wstring row(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
        row.resize(static_cast<std::size_t>(
            std::max<LRESULT>(SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(k),
                                           reinterpret_cast<LPARAM>(row.data())),
                              0)));
        rows.push_back(narrow(row));
    }
    return rows;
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

// Under the drawing, the warnings of the listing, each naming its line of the box, follow the
// typing and go with the last of them; the check item "スマホ幅" lays the listing out as wide as a
// phone's browser less the page's margins, so that a long line wraps into many more lines, and
// unchecked, as wide as the window again.
TEST_F(Preview, ListsTheWarningsAndLaysTheListingOutAsWideAsAPhone) {
    namespace win32 = platform::win32;
    // 一行目 / サイズ展開 <S> <M> <L> の３種類 / 送料無料でお届けします。 forty times
    std::string listing =
        "\x88\xEA\x8D\x73\x96\xDA\r\n"
        "\x83\x54\x83\x43\x83\x59\x93\x57\x8A\x4A <S> <M> <L> \x82\xCC\x82\x52\x8E\xED\x97\xDE\r\n";
    for (int k = 0; k < 40; ++k)
        listing +=
            "\x91\x97\x97\xBF\x96\xB3\x97\xBF\x82\xC5\x82\xA8\x93\xCD\x82\xAF\x82\xB5\x82\xDC\x82"
            "\xB7\x81\x42";
    const fs::path file = folder.path / L"listing.txt";
    write_file(file, listing);
    running_program bidloom(folder.path, L"\"" + file.wstring() + L"\"");
    ASSERT_TRUE(bidloom.wait_started());
    bidloom.bring_to_front();
    // HTML mode, where the preview draws the box as it is and its lines are the box's.
    click(bidloom.control("BT_1"));
    ASSERT_TRUE(wait_until([&] { return bidloom.title() == mode_title(form::html_mode_suffix); }));
    const std::string html = bidloom.text("ED_FORM");
    std::vector<std::string> expected;
    bool names_line_2 = false;
    for (const text::preview_warning& w : text::preview_document_of(html).warnings) {
        expected.push_back(text::preview_warning_text(w));
        names_line_2 =
            names_line_2 ||
            (w.line == 2 && w.is == text::preview_warning::kind::left_open && w.subject == "<S>");
    }
    ASSERT_TRUE(names_line_2) << html;
    ASSERT_GE(expected.size(), 2u);

    HWND preview = open_preview(bidloom);
    ASSERT_NE(preview, nullptr);
    SetWindowPos(preview, nullptr, 0, 0, 900, 500, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    HWND list = GetDlgItem(preview, win32::preview_warnings_id);
    EXPECT_TRUE(wait_until([&] { return rows_of(list) == expected; }));
    EXPECT_TRUE(IsWindowVisible(list));
    RECT place{};
    GetWindowRect(list, &place);
    EXPECT_GT(place.bottom - place.top, 0);

    // The drawing's paper and its lines, at the window's width and at a phone's.
    auto view = [&] { return GetDlgItem(preview, win32::preview_view_id); };
    auto paper_width = [&] {
        RECT paper{};
        SendMessageW(view(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&paper));
        return static_cast<int>(paper.right - paper.left);
    };
    auto lines = [&] { return static_cast<int>(SendMessageW(view(), EM_GETLINECOUNT, 0, 0)); };
    auto drawn = [&] {
        return SendMessageW(preview, win32::preview_redraw_due_message, 0, 0) == 0;
    };
    RECT client{};
    GetClientRect(view(), &client);
    ASSERT_GT(client.right, 800);
    ASSERT_TRUE(wait_until(drawn));
    EXPECT_EQ(paper_width(), client.right - 2 * 8);
    const int wide_lines = lines();

    HWND phone = GetDlgItem(preview, win32::preview_phone_id);
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(wide_text_of(phone), wide(form::phone_width_item));
    EXPECT_EQ(SendMessageW(phone, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    click(phone);
    ASSERT_TRUE(wait_until([&] { return SendMessageW(phone, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
    ASSERT_TRUE(wait_until([&] { return paper_width() == win32::phone_width_pixels - 2 * 8; }))
        << paper_width();
    ASSERT_TRUE(wait_until(drawn));
    // The long line's 480 characters of about 16 pixels: 9 or 10 lines on 884 pixels, more than
    // twice as many on 359.
    EXPECT_GT(wide_lines, 2 + 8);
    EXPECT_GT(lines(), 2 * wide_lines - 2) << lines() << " lines, " << wide_lines << " wide";
    EXPECT_EQ(rows_of(list), expected);

    click(phone);
    ASSERT_TRUE(
        wait_until([&] { return SendMessageW(phone, BM_GETCHECK, 0, 0) == BST_UNCHECKED; }));
    EXPECT_TRUE(wait_until([&] { return paper_width() == client.right - 2 * 8; })) << paper_width();
    ASSERT_TRUE(wait_until(drawn));
    EXPECT_EQ(lines(), wide_lines);

    // The last warning typed away: the list goes.
    bidloom.bring_to_front();
    HWND box = bidloom.control("ED_FORM");
    click(box);
    SendMessageW(box, EM_SETSEL, 0, -1);
    type(L"b");
    EXPECT_TRUE(wait_until([&] { return !IsWindowVisible(list); }));
    EXPECT_TRUE(wait_until([&] { return rows_of(list).empty(); }));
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
