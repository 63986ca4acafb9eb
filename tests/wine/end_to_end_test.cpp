// bidloom.exe started as a user starts it, driven with real mouse and keyboard input under Wine.

#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "form/description/captions.hpp"
#include "form/notices.hpp"
#include "schedule/schedule.hpp"
#include "tests/wine/driver.hpp"
#include "text/testing/cp932.hpp"

namespace bidloom::wine_tests {
namespace {

// The window title tells the two modes apart, so the tests wait for one of these titles to learn
// that a change of mode is done.
std::string text_title() {
    return std::string(form::title_base) + std::string(form::text_mode_suffix);
}
std::string html_title() {
    return std::string(form::title_base) + std::string(form::html_mode_suffix);
}

// Each test gets a fresh folder, where its copy of the program runs and normally leaves its output
// files. The folder is a member and the program a local of the test body, so the process has ended
// before the folder is removed. The helpers that use ASSERT macros return void, as those macros
// require.
class EndToEnd : public ::testing::Test {
  protected:
    scratch_folder folder{L"bidloom-e2e"};

    // Start-up done and the window in front, ready for input.
    static void ready(running_program& bidloom) {
        ASSERT_NE(bidloom.form(), nullptr) << "no window appeared";
        ASSERT_TRUE(bidloom.wait_started());
        bidloom.bring_to_front();
    }

    // Polls for the expected text, because a click or key returns before the program has acted on
    // it. After a failure the callers print the text that was there instead.
    static bool text_becomes(const running_program& bidloom, std::string_view control,
                             const std::string& expected) {
        return wait_until([&] { return bidloom.text(control) == expected; });
    }

    // Types into ED_FORM and waits until it holds what was typed.
    static void type_into_edit_box(const running_program& bidloom, std::wstring_view typed,
                                   const std::string& expected) {
        type(typed);
        ASSERT_TRUE(text_becomes(bidloom, "ED_FORM", expected)) << bidloom.text("ED_FORM");
    }

    // Input is handled in order, so once the Cancel question is up, every earlier click has been
    // handled; the question is then answered No.
    static void after_earlier_input(const running_program& bidloom) {
        click(bidloom.control("BT_3"));
        HWND box = bidloom.wait_box();
        ASSERT_NE(box, nullptr);
        running_program::answer(box, IDNO);
        // Waits for the question to go, so that the caller's next input does not meet it.
        ASSERT_TRUE(wait_until([&] { return !bidloom.has_box(); }));
    }
};

TEST_F(EndToEnd, StartsInTextModeWithTodaysSchedule) {
    running_program bidloom(folder.path);
    ready(bidloom);
    EXPECT_EQ(bidloom.title(), text_title());
    EXPECT_EQ(bidloom.text("T_MSG"), form::text_mode_message);
    EXPECT_EQ(bidloom.text("BT_1"), form::execute_caption);
    EXPECT_EQ(bidloom.text("BT_2"), form::clear_caption);
    EXPECT_EQ(bidloom.text("BT_3"), form::cancel_caption);
    EXPECT_EQ(bidloom.text("T_END"), form::days_heading);
    EXPECT_EQ(bidloom.text("ED_FORM"), "");
    EXPECT_FALSE(bidloom.visible("T_CNVGO"));
    EXPECT_FALSE(bidloom.visible("T_CNVNG"));
    EXPECT_TRUE(bidloom.visible("ED_FORM"));
    EXPECT_EQ(bidloom.focus(), bidloom.control("ED_FORM"));

    SYSTEMTIME now{};
    GetLocalTime(&now);
    EXPECT_EQ(bidloom.text("T_TODAY"), schedule::date_label(now.wYear, now.wMonth, now.wDay));
    // The day can run past the end of the month, for instance 30 + 5 = 35, and is handed to
    // date_label as it is.
    EXPECT_EQ(bidloom.text("T_EDDAY"), schedule::date_label(now.wYear, now.wMonth, now.wDay + 5));
    EXPECT_EQ(bidloom.text("T_CTDAY"), schedule::length_label(5));
}

TEST_F(EndToEnd, RoadOfAListingFromTypingToTheTransfer) {
    running_program bidloom(folder.path);
    ready(bidloom);
    const std::string plain = narrow(
        L"\xFF3B\x8D64\x672C\x65E5\x9650\x308A\xFF3D\x306E\x7279\x4FA1\r\n"
        L"\xFF03\x9001\x6599\x7121\x6599\xFF03");  // ［赤本日限り］の特価 / ＃送料無料＃
    // type sends Enter for a line feed, so the one CR LF pair of the text becomes a single \\n;
    // the box then reads back with CR LF, which is why the expected text is the unchanged one.
    type_into_edit_box(bidloom, wide(plain).replace(wide(plain).find(L'\r'), 2, L"\n"), plain);

    click(bidloom.control("BT_1"));
    ASSERT_TRUE(wait_until([&] { return bidloom.title() == html_title(); }));
    // Each line gets <BR> before its line end, and the last line, typed without a line end, gets
    // both.
    const std::string html = narrow(
        L"\xFF3B\x8D64\x672C\x65E5\x9650\x308A\xFF3D\x306E\x7279\x4FA1<BR>\r\n"
        L"\xFF03\x9001\x6599\x7121\x6599\xFF03<BR>\r\n");
    EXPECT_EQ(bidloom.text("ED_FORM"), html);
    EXPECT_EQ(bidloom.text("T_MSG"), form::html_mode_message);
    EXPECT_EQ(bidloom.text("BT_1"), form::confirm_caption);
    EXPECT_EQ(bidloom.text("BT_2"), form::back_to_text_caption);
    EXPECT_EQ(bidloom.text("BT_3"), form::cancel_caption);
    EXPECT_TRUE(bidloom.visible("T_CNVGO"));
    EXPECT_TRUE(bidloom.visible("T_CNVNG"));
    EXPECT_EQ(bidloom.focus(), bidloom.control("ED_FORM"));

    // Convert, undo, convert again.
    const std::string converted = narrow(
        L"<FONT COLOR=\"#FF0000\">\x672C\x65E5\x9650\x308A</FONT>\x306E\x7279\x4FA1<BR>\r\n"
        L"<B>\x9001\x6599\x7121\x6599</B><BR>\r\n");
    click(bidloom.control("T_CNVGO"));
    ASSERT_TRUE(text_becomes(bidloom, "ED_FORM", converted)) << bidloom.text("ED_FORM");
    click(bidloom.control("T_CNVNG"));
    ASSERT_TRUE(text_becomes(bidloom, "ED_FORM", html));
    click(bidloom.control("T_CNVGO"));
    ASSERT_TRUE(text_becomes(bidloom, "ED_FORM", converted));

    // Confirm: clipboard and files, then the question; No keeps the window as it was.
    click(bidloom.control("BT_1"));
    HWND box = bidloom.wait_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box_caption(box), form::title_base);
    EXPECT_EQ(box_text(box), form::transferred_question);
    const auto ansi = clipboard_bytes(CF_TEXT);
    ASSERT_TRUE(ansi.has_value());
    // The terminating null is part of the comparison, so a longer text with the same beginning
    // would fail. Bytes after it are left out, as the memory block may be larger than the text.
    EXPECT_EQ(ansi->substr(0, converted.size() + 1), converted + '\0');
    const auto unicode = clipboard_bytes(CF_UNICODETEXT);
    ASSERT_TRUE(unicode.has_value());
    // Built from a pointer, the string ends at the first null, which leaves out unused space at
    // the end of the block.
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(unicode->data())), wide(converted));
    // The text file holds the listing as typed, the other one the HTML after conversion, although
    // both are written by the same click.
    EXPECT_EQ(file_content(folder.path / L"bdl_text.txt"), plain);
    EXPECT_EQ(file_content(folder.path / L"bdl_html.txt"), converted);

    running_program::answer(box, IDNO);
    ASSERT_TRUE(wait_until([&] { return !bidloom.has_box(); }));
    EXPECT_EQ(bidloom.title(), html_title());
    EXPECT_EQ(bidloom.text("ED_FORM"), converted);
    // With a limit of zero this only asks whether the program is still running.
    EXPECT_FALSE(bidloom.wait_exit(std::chrono::milliseconds(0)).has_value());

    // Confirm again and quit.
    click(bidloom.control("BT_1"));
    box = bidloom.wait_box();
    ASSERT_NE(box, nullptr);
    running_program::answer(box, IDYES);
    EXPECT_EQ(bidloom.wait_exit(), 0u);
}

TEST_F(EndToEnd, ClearEmptiesTheBoxAndBackToTextBringsTheTypedTextBack) {
    running_program bidloom(folder.path);
    ready(bidloom);
    type_into_edit_box(bidloom, L"abc", "abc");
    click(bidloom.control("BT_2"));
    ASSERT_TRUE(text_becomes(bidloom, "ED_FORM", ""));
    EXPECT_EQ(bidloom.focus(), bidloom.control("ED_FORM"));
    EXPECT_EQ(bidloom.title(), text_title());

    type_into_edit_box(bidloom, L"xyz", "xyz");
    click(bidloom.control("BT_1"));
    ASSERT_TRUE(wait_until([&] { return bidloom.title() == html_title(); }));
    type(L"hand-made ");  // an edit of the HTML, dropped by Back to TEXT
    // Any difference from the fresh HTML is enough here: the click that follows is queued behind
    // the rest of the typed characters.
    ASSERT_TRUE(wait_until([&] { return bidloom.text("ED_FORM") != "xyz<BR>\r\n"; }));
    click(bidloom.control("BT_2"));
    ASSERT_TRUE(wait_until([&] { return bidloom.title() == text_title(); }));
    // The typed text comes back as it was, with no trace of the edit made to the HTML.
    EXPECT_EQ(bidloom.text("ED_FORM"), "xyz");
    EXPECT_EQ(bidloom.text("BT_1"), form::execute_caption);
    EXPECT_EQ(bidloom.text("BT_2"), form::clear_caption);
    EXPECT_EQ(bidloom.text("T_MSG"), form::text_mode_message);
    EXPECT_FALSE(bidloom.visible("T_CNVGO"));
    EXPECT_FALSE(bidloom.visible("T_CNVNG"));
    EXPECT_EQ(bidloom.focus(), bidloom.control("ED_FORM"));
}

TEST_F(EndToEnd, CancelAnsweredNoChangesNothingAndEnterAnswersYes) {
    running_program bidloom(folder.path);
    ready(bidloom);
    type_into_edit_box(bidloom, L"keep", "keep");
    click(bidloom.control("BT_3"));
    HWND box = bidloom.wait_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box_caption(box), form::title_base);
    EXPECT_EQ(box_text(box), form::cancel_question);
    running_program::answer(box, IDNO);
    ASSERT_TRUE(wait_until([&] { return !bidloom.has_box(); }));
    EXPECT_EQ(bidloom.title(), text_title());
    EXPECT_EQ(bidloom.text("ED_FORM"), "keep");
    EXPECT_FALSE(bidloom.wait_exit(std::chrono::milliseconds(0)).has_value());

    // Space on the focused BT_3 (reached with Tab), then Enter in the question: Yes, the default.
    bidloom.bring_to_front();
    // Puts the focus at a known place; from ED_FORM, three Tabs pass BT_1 and BT_2 and reach BT_3.
    click(bidloom.control("ED_FORM"));
    for (int i = 0; i < 3; ++i) press(VK_TAB);
    ASSERT_TRUE(wait_until([&] { return bidloom.focus() == bidloom.control("BT_3"); }));
    press(VK_SPACE);
    box = bidloom.wait_box();
    ASSERT_NE(box, nullptr);
    // Unlike answer, which addresses the box by its handle, a real key goes to the window in
    // front, so the box has to be there before Enter is pressed.
    SetForegroundWindow(box);
    wait_until([&] { return GetForegroundWindow() == box; }, std::chrono::milliseconds(1000));
    press(VK_RETURN);
    EXPECT_EQ(bidloom.wait_exit(), 0u);
    // Leaving through Cancel transfers nothing, so the text file must not exist.
    EXPECT_FALSE(fs::exists(folder.path / L"bdl_text.txt"));
}

TEST_F(EndToEnd, DoubleClicksRunTheClickHandlerThenTheDoubleClickHandler) {
    running_program bidloom(folder.path);
    ready(bidloom);
    // T_CTDAY: the first press shows 6, the second 7.
    click(bidloom.control("T_CTDAY"), true);
    ASSERT_TRUE(text_becomes(bidloom, "T_CTDAY", schedule::length_label(7)))
        << bidloom.text("T_CTDAY");
    // A right press, and presses on labels without handlers, do nothing.
    right_click(bidloom.control("T_CTDAY"));
    click(bidloom.control("T_MSG"));
    click(bidloom.control("T_TODAY"));
    click(bidloom.control("T_END"));
    click(bidloom.control("T_CTDAY"));
    after_earlier_input(bidloom);
    // One step up from 7, made by the single left click just before. Had the right press counted
    // too, the label would show 9.
    EXPECT_EQ(bidloom.text("T_CTDAY"), schedule::length_label(8));
    EXPECT_EQ(bidloom.text("T_MSG"), form::text_mode_message);

    // T_CNVGO: two conversions, the second finds nothing to change; T_CNVNG: one Undo, which
    // therefore puts back the text from before the first.
    bidloom.bring_to_front();
    click(bidloom.control("ED_FORM"));
    type_into_edit_box(bidloom, L"\xFF0B\x5927", narrow(L"\xFF0B\x5927"));  // ＋大
    click(bidloom.control("BT_1"));
    ASSERT_TRUE(wait_until([&] { return bidloom.title() == html_title(); }));
    const std::string html = narrow(L"\xFF0B\x5927<BR>\r\n");
    // If the second, fruitless conversion replaced the stored text, the Undo below would bring
    // back the converted text instead of the HTML.
    click(bidloom.control("T_CNVGO"), true);
    ASSERT_TRUE(text_becomes(bidloom, "ED_FORM", narrow(L"<BIG>\x5927</BIG><BR>\r\n")));
    click(bidloom.control("T_CNVNG"), true);
    ASSERT_TRUE(text_becomes(bidloom, "ED_FORM", html));
}

TEST_F(EndToEnd, TabVisitsTheButtonsAndTheWindowAndEnterInTheBoxIsANewLine) {
    running_program bidloom(folder.path);
    ready(bidloom);
    ASSERT_EQ(bidloom.focus(), bidloom.control("ED_FORM"));
    // The expected order from ED_FORM on: the three buttons, then the window itself as a stop of
    // its own, then the box again.
    for (HWND expected : {bidloom.control("BT_1"), bidloom.control("BT_2"), bidloom.control("BT_3"),
                          bidloom.form(), bidloom.control("ED_FORM")}) {
        // Down and up are sent apart so that the focus can be checked while the key is still held.
        key(VK_TAB, true);
        EXPECT_TRUE(wait_until([&] { return bidloom.focus() == expected; }));  // on the key down
        key(VK_TAB, false);
    }
    // Backwards from ED_FORM the window comes first and BT_3 second; the two Tabs further down go
    // the same way forward again.
    press_with(VK_SHIFT, VK_TAB);
    EXPECT_TRUE(wait_until([&] { return bidloom.focus() == bidloom.form(); }));
    press_with(VK_SHIFT, VK_TAB);
    EXPECT_TRUE(wait_until([&] { return bidloom.focus() == bidloom.control("BT_3"); }));
    press(VK_TAB);
    press(VK_TAB);
    ASSERT_TRUE(wait_until([&] { return bidloom.focus() == bidloom.control("ED_FORM"); }));

    type_into_edit_box(bidloom, L"a\nb", "a\r\nb");
    // Had Enter pressed BT_1, the change to HTML mode might still be under way; after this call it
    // would be finished and show in the title.
    after_earlier_input(bidloom);
    EXPECT_EQ(bidloom.title(), text_title()) << "Enter in ED_FORM pressed BT_1";
    EXPECT_EQ(bidloom.text("ED_FORM"), "a\r\nb");
}

TEST_F(EndToEnd, InputMadeWhileAHandlerRunsIsHandledAfterItInOrder) {
    // A listing long enough that Execute takes a noticeable time.
    std::string listing;
    // A line is 10 double-byte characters and a line end, 22 bytes, so the loop stops after 11916
    // lines at 262152 bytes. The text ends with a line end, so loading adds nothing and the sizes
    // can be compared directly.
    while (listing.size() < 256 * 1024)
        listing += narrow(L"\xFF3B\x8D64\x672C\x65E5\x9650\x308A\xFF3D\x306E\x7279\x4FA1\r\n");
    const fs::path file = folder.path / L"long.txt";
    write_file(file, listing);
    running_program bidloom(folder.path, file.wstring());
    ready(bidloom);
    ASSERT_EQ(bidloom.text("ED_FORM").size(), listing.size());

    // Execute, then at once a click on T_CTDAY and Back to TEXT, made while Execute still runs.
    click(bidloom.control("BT_1"));
    click(bidloom.control("T_CTDAY"));
    click(bidloom.control("BT_2"));
    ASSERT_TRUE(text_becomes(bidloom, "T_CTDAY", schedule::length_label(6)));
    ASSERT_TRUE(wait_until([&] { return bidloom.title() == text_title(); }));
    after_earlier_input(bidloom);
    EXPECT_EQ(bidloom.title(), text_title());
    EXPECT_EQ(bidloom.text("BT_2"), form::clear_caption);
    EXPECT_EQ(bidloom.text("ED_FORM"), listing);
    // Still 6 after all input has been handled: the click made during Execute was neither lost nor
    // counted twice.
    EXPECT_EQ(bidloom.text("T_CTDAY"), schedule::length_label(6));
}

TEST_F(EndToEnd, TheCloseBoxAndAltF4EndTheProgramAtOnceWithoutTransfer) {
    // Both ways out run in the same folder, each with its own process; the first must have ended
    // before the second copies the executable over it.
    for (bool by_mouse : {true, false}) {
        SCOPED_TRACE(by_mouse ? "close box" : "Alt+F4");
        running_program bidloom(folder.path);
        ready(bidloom);
        type_into_edit_box(bidloom, L"\xFF0B\x5927", narrow(L"\xFF0B\x5927"));
        click(bidloom.control("BT_1"));
        ASSERT_TRUE(wait_until([&] { return bidloom.title() == html_title(); }));
        // Converting first makes sure there is HTML ready for transfer, so the missing files show
        // that closing does not write it.
        click(bidloom.control("T_CNVGO"));
        ASSERT_TRUE(text_becomes(bidloom, "ED_FORM", narrow(L"<BIG>\x5927</BIG><BR>\r\n")));
        if (by_mouse) {
            const POINT close_box = close_box_of(bidloom.form());
            // close_box_of gives -1 when the hit test finds no close box; clicking there would
            // prove nothing.
            ASSERT_GE(close_box.x, 0) << "no close box found";
            click_at(close_box);
        } else {
            press_with(VK_MENU, VK_F4);
        }
        EXPECT_EQ(bidloom.wait_exit(), 0u);
        EXPECT_FALSE(fs::exists(folder.path / L"bdl_text.txt"));
        EXPECT_FALSE(fs::exists(folder.path / L"bdl_html.txt"));
    }
}

TEST_F(EndToEnd, AMissingCommandLineFileEndsWithTheFatalNotice) {
    const fs::path missing = folder.path / L"missing.txt";
    running_program bidloom(folder.path, missing.wstring());
    // ready is not used, because the notice comes up in place of a finished start.
    HWND box = bidloom.wait_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box_caption(box), "bidloom.EXE");
    const std::string text = box_text(box);
    const std::string first_line = "\r\nBidloom [";
    // Only the beginning is compared here and the error number is searched for below; what stands
    // between them is left open.
    EXPECT_EQ(text.substr(0, first_line.size()), first_line) << text;
    const std::string number = "]:" + std::string(form::error_word) + "[2]\n";
    const auto at = text.find(number);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_GT(text.size(), at + number.size()) << "no explanation after the number";
    // The title was set before the file was opened.
    EXPECT_EQ(bidloom.title(), text_title());
    running_program::answer(box, IDOK);
    // Status 1 sets this end apart from the ordinary ways out, which give 0.
    EXPECT_EQ(bidloom.wait_exit(), 1u);
}

TEST_F(EndToEnd, AFileWithADoubleByteNameIsLoadedLineByLine) {
    const fs::path file = folder.path / L"\x5546\x54C1\x8AAC\x660E.txt";  // 商品説明.txt
    // The last line has no line end of its own, and the text expected in the box has one added.
    // Its last character has the backslash code 5C as its second byte.
    const std::string content = "a\r\n" + narrow(L"\x672C\x65E5\x9650\x308A\x30BD");
    write_file(file, content);
    // Quoted, so the whole path is one argument whatever characters the folder's name has.
    running_program bidloom(folder.path, L"\"" + file.wstring() + L"\"");
    ready(bidloom);
    EXPECT_EQ(bidloom.text("ED_FORM"), content + "\r\n");
}

// Gives an empty path on failure. The returned string has to be freed in either case, and
// CoTaskMemFree accepts null.
fs::path known_folder(REFKNOWNFOLDERID id) {
    PWSTR found = nullptr;
    fs::path folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &found))) folder = found;
    CoTaskMemFree(found);
    return folder;
}

// A folder made for the test and removed with everything in it at its end.
struct made_folder {
    fs::path path;
    explicit made_folder(fs::path where) : path(std::move(where)) { fs::create_directories(path); }
    ~made_folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// Installed under "Program Files", where this user may create files (as under Wine, or for an
// administrator on Windows), the program still writes the files into the user's data folder.
TEST_F(EndToEnd, AProgramUnderProgramFilesWritesTheFilesIntoTheDataFolder) {
    // Declared before the program, so it is destroyed after it, once the executable inside is no
    // longer in use.
    const made_folder installed(known_folder(FOLDERID_ProgramFiles) /
                                (L"Bidloom e2e " + std::to_wstring(GetCurrentProcessId())));
    const fs::path data = known_folder(FOLDERID_LocalAppData) / L"Bidloom";
    std::error_code ignored;
    // Files left from an earlier run are removed first, so what is read below can only have been
    // written by this one.
    fs::remove(data / L"bdl_text.txt", ignored);
    fs::remove(data / L"bdl_html.txt", ignored);
    running_program bidloom(installed.path);
    ready(bidloom);
    type_into_edit_box(bidloom, L"abc", "abc");
    click(bidloom.control("BT_1"));
    ASSERT_TRUE(wait_until([&] { return bidloom.title() == html_title(); }));
    click(bidloom.control("BT_1"));
    HWND box = bidloom.wait_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box_text(box), form::transferred_question);
    EXPECT_EQ(file_content(data / L"bdl_text.txt"), "abc");
    EXPECT_EQ(file_content(data / L"bdl_html.txt"), "abc<BR>\r\n");
    std::vector<fs::path> beside;
    for (const auto& entry : fs::directory_iterator(installed.path)) beside.push_back(entry.path());
    // The executable must be the only entry: this would catch an output file, or anything else,
    // written beside the program.
    EXPECT_EQ(beside, std::vector<fs::path>{installed.path / L"bidloom.exe"});
    running_program::answer(box, IDYES);
    EXPECT_EQ(bidloom.wait_exit(), 0u);
    // The data folder lies outside the test's own folders, so nothing else would remove these two
    // files.
    fs::remove(data / L"bdl_text.txt", ignored);
    fs::remove(data / L"bdl_html.txt", ignored);
}

TEST_F(EndToEnd, AProgramFolderWhoseNameHasABackslashSecondByteGetsTheFiles) {
    // ソ is 83 5C and 表 is 95 5C in code page 932.
    scratch_folder japanese(L"bidloom-\x30BD\x30D5\x30C8\x8868");
    running_program bidloom(japanese.path);
    ready(bidloom);
    type_into_edit_box(bidloom, L"abc", "abc");
    click(bidloom.control("BT_1"));
    ASSERT_TRUE(wait_until([&] { return bidloom.title() == html_title(); }));
    click(bidloom.control("BT_1"));
    HWND box = bidloom.wait_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(file_content(japanese.path / L"bdl_text.txt"), "abc");
    EXPECT_EQ(file_content(japanese.path / L"bdl_html.txt"), "abc<BR>\r\n");
    // A path cut inside the folder's name would put the file one level up, so that place is
    // checked as well.
    EXPECT_FALSE(fs::exists(japanese.path.parent_path() / L"bdl_text.txt"));
    running_program::answer(box, IDYES);
    EXPECT_EQ(bidloom.wait_exit(), 0u);
}

// Several files dropped on the program, their names unquoted as the desktop passes names without
// blanks: the first is loaded, unless the whole of what follows the program's name names a file.
TEST_F(EndToEnd, OfSeveralFilesDroppedOnTheProgramTheFirstIsLoaded) {
    write_file(folder.path / L"a.txt", "first");
    write_file(folder.path / L"b.txt", "second");
    // Full paths without quotes, bare names that depend on the working folder, and bare names in
    // quotes; all three must load the first file.
    const std::wstring dropped[] = {
        (folder.path / L"a.txt").wstring() + L" " + (folder.path / L"b.txt").wstring(),
        L"a.txt b.txt", L"\"a.txt\" \"b.txt\""};
    for (const std::wstring& argument : dropped) {
        SCOPED_TRACE(narrow(argument));
        running_program bidloom(folder.path, argument);
        ready(bidloom);
        EXPECT_EQ(bidloom.text("ED_FORM"), "first\r\n");
        EXPECT_FALSE(bidloom.has_box());
        press_with(VK_MENU, VK_F4);
        EXPECT_EQ(bidloom.wait_exit(), 0u);
    }
    // The same argument as in the second case above, but now a file of that whole name exists and
    // takes precedence over a.txt.
    write_file(folder.path / L"a.txt b.txt", "whole");
    running_program bidloom(folder.path, L"a.txt b.txt");
    ready(bidloom);
    EXPECT_EQ(bidloom.text("ED_FORM"), "whole\r\n");
    press_with(VK_MENU, VK_F4);
    EXPECT_EQ(bidloom.wait_exit(), 0u);
}

// Unicode text on the clipboard, as another program would leave it.
void put_on_clipboard(std::wstring_view text) {
    ASSERT_TRUE(wait_until([] { return OpenClipboard(nullptr) != 0; }));
    EmptyClipboard();
    // In bytes and with the terminating null: \"abc\" needs 8.
    const std::size_t size = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    ASSERT_NE(memory, nullptr);
    auto* units = static_cast<wchar_t*>(GlobalLock(memory));
    std::copy(text.begin(), text.end(), units);
    units[text.size()] = L'\0';
    GlobalUnlock(memory);
    // Once this succeeds the memory belongs to the system, so it is not freed here.
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

TEST_F(EndToEnd, PastedLineEndsOfEveryKindBecomeLinesOfTheBox) {
    running_program bidloom(folder.path);
    ready(bidloom);
    // Holds a lone LF, a lone CR, the pair, and U+2028, the line separator. The literal is split
    // before \"e\" because a hex escape takes in every hex digit that follows it.
    put_on_clipboard(
        L"a\nb\rc\r\nd\x2028"
        L"e");
    press_with(VK_CONTROL, 'V');
    EXPECT_TRUE(text_becomes(bidloom, "ED_FORM", "a\r\nb\r\nc\r\nd\r\ne"))
        << bidloom.text("ED_FORM");
    // Read again as UTF-16, so that a separator left in the box could not be hidden by the
    // conversion to code page 932.
    EXPECT_EQ(wide_text_of(bidloom.control("ED_FORM")), L"a\r\nb\r\nc\r\nd\r\ne");
}

// Look-alikes, characters beyond the BMP and others that code page 932 lacks, typed as an input
// method gives them, beside some that it holds under their own code points.
TEST_F(EndToEnd, CharactersCodePage932LacksReachBothFilesAndTheClipboard) {
    running_program bidloom(folder.path);
    ready(bidloom);
    // Split before the \"3\", which would otherwise be read as part of the hex escape.
    const std::wstring typed =
        L"1\x301C"
        L"3\x65E5 \x2212\x2016\x00A2\x00A3\x00AC\x2014\x00A5\x00A6\x203E "
        L"\xD83D\xDE00\xD842\xDFB7\x00E9 \x2460\x3231\xFF5E";
    type(typed);
    // Compared as UTF-16, since the box must hold the characters exactly as typed; their
    // replacement is looked for only after Execute.
    ASSERT_TRUE(wait_until([&] { return wide_text_of(bidloom.control("ED_FORM")) == typed; }))
        << text_of(bidloom.control("ED_FORM"));
    // Look-alikes become the code points that code page 932 holds, for example U+301C becomes
    // U+FF5E. Characters without one become decimal references: the pair D83D DE00 is 65536 + 61 *
    // 1024 + 512 = 128512.
    const std::string text = narrow(
                                 L"1\xFF5E"
                                 L"3\x65E5 \xFF0D\x2225\xFFE0\xFFE1\xFFE2\x2015\xFFE5"
                                 L"\xFFE4\xFFE3 ") +
                             "&#128512;&#134071;&#233; " + narrow(L"\x2460\x3231\xFF5E");
    click(bidloom.control("BT_1"));
    ASSERT_TRUE(wait_until([&] { return bidloom.title() == html_title(); }));
    EXPECT_EQ(bidloom.text("ED_FORM"), text + "<BR>\r\n");
    click(bidloom.control("BT_1"));
    HWND box = bidloom.wait_box();
    ASSERT_NE(box, nullptr);
    // The text file holds the replacements too, not the characters as typed.
    EXPECT_EQ(file_content(folder.path / L"bdl_text.txt"), text);
    EXPECT_EQ(file_content(folder.path / L"bdl_html.txt"), text + "<BR>\r\n");
    const auto ansi = clipboard_bytes(CF_TEXT);
    ASSERT_TRUE(ansi.has_value());
    // Seven bytes more than the text: six for <BR> with its line end and one for the terminating
    // null.
    EXPECT_EQ(ansi->substr(0, text.size() + 7), text + "<BR>\r\n" + '\0');
    const auto unicode = clipboard_bytes(CF_UNICODETEXT);
    ASSERT_TRUE(unicode.has_value());
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(unicode->data())),
              wide(text + "<BR>\r\n"));
    running_program::answer(box, IDYES);
    EXPECT_EQ(bidloom.wait_exit(), 0u);
}

// The same listing, saved by editors of every kind: each line gets its own line break.
TEST_F(EndToEnd, ListingsInUtf8Utf16AndShiftJisWithLfLoadLineByLine) {
    const std::string listing = narrow(
        L"\xFF0B\x65B0\x54C1\r\n1\xFF5E"
        L"3\x65E5\r\n");
    // Line ends are LF alone and the dash is U+301C, while the expected listing has CR LF and
    // U+FF5E, so loading has to change both.
    const std::string utf8 =
        "\xEF\xBC\x8B\xE6\x96\xB0\xE5\x93\x81\n1\xE3\x80\x9C"
        "3\xE6\x97\xA5\n";
    const std::string utf16 =
        testing::utf16_bytes(u"\uFF0B\u65B0\u54C1\r\n1\u301C3\u65E5\r\n", true);
    // The same two lines as UTF-8 without and with a byte order mark, as UTF-16, and as code page
    // 932 with LF; the text expected in the box is the same for all four.
    const std::pair<const wchar_t*, std::string> files[] = {
        {L"utf8-lf.txt", utf8},
        {L"utf8-mark.txt", "\xEF\xBB\xBF" + utf8},
        {L"utf16.txt", utf16},
        {L"sjis-lf.txt", narrow(L"\xFF0B\x65B0\x54C1\n1\xFF5E"
                                L"3\x65E5\n")},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(fs::path(name).string());
        const fs::path file = folder.path / name;
        write_file(file, bytes);
        running_program bidloom(folder.path, L"\"" + file.wstring() + L"\"");
        ready(bidloom);
        EXPECT_EQ(bidloom.text("ED_FORM"), listing);
        click(bidloom.control("BT_1"));
        EXPECT_TRUE(wait_until([&] { return bidloom.title() == html_title(); }));
        EXPECT_EQ(bidloom.text("ED_FORM"), narrow(L"\xFF0B\x65B0\x54C1<BR>\r\n1\xFF5E"
                                                  L"3\x65E5<BR>\r\n"));
        press_with(VK_MENU, VK_F4);
        // Waiting for the end lets the next round copy the executable over a file that is no
        // longer running.
        EXPECT_EQ(bidloom.wait_exit(), 0u);
    }
}

// Bytes that code page 932 reads as code points of their own (80, A0, FD to FF) are written back
// as themselves, a duplicate code (NEC's 87 90 for U+2252) as the other (81 E0): the Linux program
// makes the same files of this listing.
TEST_F(EndToEnd, SingleBytesOfAFileComeBackAsTheyWere) {
    const fs::path file = folder.path / L"listing.txt";
    write_file(file, "a\x80 \xA0 \xFD\xFE\xFF \x87\x90\r\n");
    running_program bidloom(folder.path, L"\"" + file.wstring() + L"\"");
    ready(bidloom);
    click(bidloom.control("BT_1"));
    ASSERT_TRUE(wait_until([&] { return bidloom.title() == html_title(); }));
    click(bidloom.control("BT_1"));
    HWND box = bidloom.wait_box();
    ASSERT_NE(box, nullptr);
    // The line already ends with CR LF, so nothing is added to the text, and the HTML below has a
    // single <BR> with no empty line after it.
    EXPECT_EQ(file_content(folder.path / L"bdl_text.txt"), "a\x80 \xA0 \xFD\xFE\xFF \x81\xE0\r\n");
    EXPECT_EQ(file_content(folder.path / L"bdl_html.txt"),
              "a\x80 \xA0 \xFD\xFE\xFF \x81\xE0<BR>\r\n");
    running_program::answer(box, IDYES);
    EXPECT_EQ(bidloom.wait_exit(), 0u);
}

}  // namespace
}  // namespace bidloom::wine_tests
