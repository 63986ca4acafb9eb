// Faults that are the Win32 window layer's, with bidloom.exe itself under Wine, driven from
// outside: bytes that are no text on their way into the edit box, the clipboard held by another
// program, a read-only output file. The program's boxes say what happened; the window keeps the
// text.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "form/description/captions.hpp"
#include "form/notices.hpp"
#include "tests/faults/holder.hpp"
#include "tests/wine/driver.hpp"

namespace bidloom::wine_tests {
namespace {

using testing::holder;

std::string html_title() {
    return std::string(form::title_base) + std::string(form::html_mode_suffix);
}

class program_faults : public ::testing::Test {
  protected:
    scratch_folder folder{L"bidloom-faults"};

    static void ready(running_program& bidloom) {
        ASSERT_NE(bidloom.form(), nullptr) << "no window appeared";
        ASSERT_TRUE(bidloom.wait_started());
        bidloom.bring_to_front();
    }
    static void execute(running_program& bidloom) {
        click(bidloom.control("BT_1"));
        ASSERT_TRUE(wait_until([&] { return bidloom.title() == html_title(); }));
    }
};

// NUL bytes are dropped by the loader and 0x1A stays; a lead byte with no second byte shows as
// "・", and the line break or tab after it stays where it was.
TEST_F(program_faults, odd_bytes_keep_the_lines_of_the_text) {
    write_file(folder.path / L"listing.txt", std::string("a\0b\x1A"
                                                         "c\r\n\x82\r\nnext\x82\tx\r\nend\x82",
                                                         23));
    running_program bidloom(folder.path, (folder.path / L"listing.txt").wstring());
    ready(bidloom);
    const std::string text = narrow(
        L"ab\x1A"
        L"c\r\n\x30FB\r\nnext\x30FB\tx\r\nend\x30FB\r\n");
    EXPECT_EQ(bidloom.text("ED_FORM"), text);
    execute(bidloom);
    click(bidloom.control("BT_1"));
    HWND box = bidloom.wait_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(file_content(folder.path / L"bdl_text.txt"), text);
    EXPECT_EQ(file_content(folder.path / L"bdl_html.txt"),
              narrow(L"ab\x1A"
                     L"c<BR>\r\n\x30FB<BR>\r\nnext\x30FB\tx<BR>\r\nend\x30FB<BR>\r\n"));
    running_program::answer(box, IDYES);
    EXPECT_EQ(bidloom.wait_exit(), 0u);
}

TEST_F(program_faults, a_clipboard_held_for_long_is_reported_and_the_files_are_written) {
    write_file(folder.path / L"listing.txt", "abc");
    running_program bidloom(folder.path, (folder.path / L"listing.txt").wstring());
    ready(bidloom);
    execute(bidloom);
    holder other(L"clipboard 3000");
    ASSERT_TRUE(other.holds());
    click(bidloom.control("BT_1"));
    HWND box = bidloom.wait_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box_caption(box), form::title_base);
    EXPECT_EQ(box_text(box), form::clipboard_failed_message);
    EXPECT_EQ(file_content(folder.path / L"bdl_text.txt"), "abc\r\n");
    EXPECT_EQ(file_content(folder.path / L"bdl_html.txt"), "abc<BR>\r\n");
    running_program::answer(box, IDOK);
    ASSERT_TRUE(wait_until([&] { return !bidloom.has_box(); }));
    EXPECT_EQ(bidloom.title(), html_title());
    EXPECT_EQ(bidloom.text("ED_FORM"), "abc<BR>\r\n");
    other.finish();
    // Once the other program has let go, Confirm fills the clipboard.
    click(bidloom.control("BT_1"));
    box = bidloom.wait_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box_text(box), form::transferred_question);
    const auto ansi = clipboard_bytes(CF_TEXT);
    ASSERT_TRUE(ansi.has_value());
    EXPECT_EQ(ansi->substr(0, 10), std::string("abc<BR>\r\n\0", 10));
    running_program::answer(box, IDYES);
    EXPECT_EQ(bidloom.wait_exit(), 0u);
}

TEST_F(program_faults, a_read_only_output_file_is_reported_and_the_text_stays) {
    write_file(folder.path / L"bdl_html.txt", "earlier");
    ASSERT_TRUE(
        SetFileAttributesW((folder.path / L"bdl_html.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    write_file(folder.path / L"listing.txt", "abc");
    running_program bidloom(folder.path, (folder.path / L"listing.txt").wstring());
    ready(bidloom);
    execute(bidloom);
    click(bidloom.control("BT_1"));
    HWND box = bidloom.wait_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box_caption(box), "bidloom.EXE");
    const std::string text = box_text(box);
    const std::string number = "]:" + std::string(form::error_word) + "[5]\n";
    const auto at = text.find(number);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_GT(text.size(), at + number.size()) << "no explanation after the number";
    running_program::answer(box, IDOK);
    ASSERT_TRUE(wait_until([&] { return !bidloom.has_box(); }));
    EXPECT_FALSE(bidloom.wait_exit(std::chrono::milliseconds(0)).has_value());
    EXPECT_EQ(bidloom.text("ED_FORM"), "abc<BR>\r\n");
    EXPECT_EQ(file_content(folder.path / L"bdl_html.txt"), "earlier");
    // The pair stays the old one: no text file before, none now.
    EXPECT_FALSE(std::filesystem::exists(folder.path / L"bdl_text.txt"));
    SetFileAttributesW((folder.path / L"bdl_html.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    click(bidloom.control("BT_1"));
    box = bidloom.wait_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box_text(box), form::transferred_question);
    EXPECT_EQ(file_content(folder.path / L"bdl_html.txt"), "abc<BR>\r\n");
    running_program::answer(box, IDYES);
    EXPECT_EQ(bidloom.wait_exit(), 0u);
}

}  // namespace
}  // namespace bidloom::wine_tests
