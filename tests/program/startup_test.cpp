// Start-up: the window in TEXT mode, the file named on the command line, the program's folder, the
// first schedule update, and what ends the program on the way.

#include "tests/program/program_fixture.hpp"

namespace bidloom::testing {
namespace {

using startup = program_test;

// Covers every control that start-up sets. The test sets no date, so today's comes from the
// services as they are made: 24 July plus the first length of 5 days gives 29 July. Numbers of one
// digit are padded with a blank.
TEST_F(startup, without_a_file_shows_text_mode_and_the_first_schedule) {
    EXPECT_EQ(run(), 0);

    EXPECT_EQ(window.title(), text_mode_title());
    EXPECT_EQ(window.text("ED_FORM"), "");
    EXPECT_EQ(window.text("T_MSG"), sjis(u"内容を入力して、「実行」を押して下さい。"));
    EXPECT_EQ(window.text("BT_1"), sjis(u"実行"));
    EXPECT_EQ(window.text("BT_2"), sjis(u"クリア"));
    EXPECT_EQ(window.text("BT_3"), sjis(u"中止"));
    EXPECT_FALSE(window.visible("T_CNVGO"));
    EXPECT_FALSE(window.visible("T_CNVNG"));
    EXPECT_EQ(window.focus(), "ED_FORM");
    EXPECT_EQ(window.text("T_TODAY"), sjis(u" 7月24日(火)"));
    EXPECT_EQ(window.text("T_EDDAY"), sjis(u" 7月29日(日)"));
    EXPECT_EQ(window.text("T_CTDAY"), sjis(u" 5日"));
    EXPECT_TRUE(window.notices.empty());
    EXPECT_TRUE(window.questions.empty());
}

TEST_F(startup, the_schedule_steps_through_the_lengths_on_every_click) {
    // The date has to be set before the run, because start-up already shows a schedule. Two days
    // after 30 December also carry the end over both the month and the year.
    system.date = {2001, 12, 30};
    for (int i = 0; i < 6; ++i) window.seller.click("T_CTDAY");
    run();
    // After start-up's 5: 6, 7, 8, 9, 10, then round again to 2.
    EXPECT_EQ(window.text("T_CTDAY"), sjis(u" 2日"));
    EXPECT_EQ(window.text("T_TODAY"), sjis(u"12月30日(日)"));
    EXPECT_EQ(window.text("T_EDDAY"), sjis(u" 1月 1日(火)"));
}

TEST_F(startup, loads_the_named_file_into_the_edit_box) {
    // The last line has no line end in the file; the edit box shows one after every line, so a CR
    // LF is expected behind it.
    write_file("listing.txt", sjis(u"新品です\r\n＃送料無料＃"));
    EXPECT_EQ(run(folder.path() / "listing.txt"), 0);
    EXPECT_EQ(window.text("ED_FORM"), sjis(u"新品です\r\n＃送料無料＃\r\n"));
    EXPECT_EQ(window.text("T_CTDAY"), sjis(u" 5日"));
    EXPECT_EQ(window.focus(), "ED_FORM");
}

TEST_F(startup, loads_a_file_whose_name_code_page_932_cannot_spell) {
    // é has no code in page 932, so the file is found only if its name stays in the system's own
    // form all the way to the opening of the file.
    const std::filesystem::path name = folder.path() / std::filesystem::path(u"\u30BD\u00E9.txt");
    write_file(name, "abc");
    EXPECT_EQ(run(name), 0);
    EXPECT_EQ(window.text("ED_FORM"), "abc\r\n");
}

TEST_F(startup, an_empty_file_leaves_the_edit_box_as_it_is) {
    // A file holding nothing but the byte 1A counts as empty, just like one of no bytes. Each
    // round needs a new window, as the text and notices of the first would otherwise carry over.
    for (const char* bytes : {"", "\x1A"}) {
        memory_window fresh;
        // The text is typed while start-up is under way. It survives because a file without text
        // sets nothing, not even an empty string.
        fresh.during_start_up.type("typed before");
        write_file("empty.txt", bytes);
        EXPECT_EQ(app_run(fresh, folder.path() / "empty.txt"), 0);
        EXPECT_EQ(fresh.text("ED_FORM"), "typed before");
        EXPECT_TRUE(fresh.notices.empty());
    }
}

TEST_F(startup, a_missing_file_ends_with_the_fatal_error_notice) {
    EXPECT_EQ(run(folder.path() / "missing.txt"), 1);

    ASSERT_EQ(window.notices.size(), 1u);
    const notice& shown = window.notices[0];
    EXPECT_EQ(shown.kind, platform::notice_kind::fatal_error);
    EXPECT_EQ(shown.caption, "bidloom.EXE");
    const auto parts = read_fatal_error(shown.text);
    ASSERT_TRUE(parts.has_value()) << shown.text;
    EXPECT_EQ(parts->error_number, 2);  // the system's "no such file" on both systems
    // The line that reads the file, as the notice has always named it.
    EXPECT_EQ(parts->line, 23u);
    // The title was set; the folder, the focus and the schedule were not.
    EXPECT_EQ(window.title(), text_mode_title());
    EXPECT_EQ(window.focus(), "");
    EXPECT_EQ(window.text("T_CTDAY"), "");
}

TEST_F(startup, a_name_with_wildcards_is_refused_where_the_system_refuses_it) {
    if (std::filesystem::path::preferred_separator == '/') {
        // An ordinary name on Linux.
        write_file("sale?.txt", "text");
        EXPECT_EQ(run(folder.path() / "sale?.txt"), 0);
        EXPECT_TRUE(window.notices.empty());
        EXPECT_EQ(window.text("ED_FORM"), "text\r\n");
        return;
    }
    write_file("a.txt", "text");
    EXPECT_EQ(run(folder.path() / "?.txt"), 1);
    ASSERT_EQ(window.notices.size(), 1u);
    const auto parts = read_fatal_error(window.notices[0].text);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->error_number, 55);
    EXPECT_EQ(parts->line, 22u);  // the number it has always had
    EXPECT_EQ(window.text("ED_FORM"), "");
}

// Two different failures must not name the same line, or the notice would not tell them apart.
// Each run gets its own window so that each has exactly one notice.
TEST_F(startup, reports_each_failing_call_with_its_own_line) {
    memory_window other;
    system.own_path_unreachable = true;
    EXPECT_EQ(app_run(other), 1);
    // Both runs share the services, so without this reset the second one would fail at the path
    // query too and never reach the missing file.
    system.own_path_unreachable = false;
    EXPECT_EQ(run(folder.path() / "missing.txt"), 1);
    ASSERT_EQ(other.notices.size(), 1u);
    ASSERT_EQ(window.notices.size(), 1u);
    EXPECT_NE(read_fatal_error(other.notices[0].text)->line,
              read_fatal_error(window.notices[0].text)->line);
}

#ifndef _WIN32
TEST_F(startup, loads_a_file_whose_path_is_longer_than_255_bytes) {
    std::filesystem::path deep = folder.path();
    // Three folders with names of 100 characters each: every single name stays within the 255
    // bytes Linux commonly allows, while the path as a whole goes beyond them.
    for (int i = 0; i < 3; ++i) deep /= std::string(100, static_cast<char>('a' + i));
    std::filesystem::create_directories(deep);
    write_file(deep / "listing.txt", "abc");
    ASSERT_GT((deep / "listing.txt").native().size(), 255u);
    EXPECT_EQ(run(deep / "listing.txt"), 0);
    EXPECT_EQ(window.text("ED_FORM"), "abc\r\n");
}
#endif

TEST_F(startup, stops_when_the_program_path_holds_no_folder) {
    // Without a separator no folder can be found in the path. That ends in the stop notice, which
    // has a form of its own, not in the fatal error that read_fatal_error takes apart.
    system.own_file = "bidloom";
    EXPECT_EQ(run(), 1);

    ASSERT_EQ(window.notices.size(), 1u);
    const notice& shown = window.notices[0];
    EXPECT_EQ(shown.kind, platform::notice_kind::stop);
    EXPECT_EQ(shown.caption, "bidloom.EXE");
    const std::string head = "\r\n" + sjis(u"中断しました Bidloom[");
    const std::string tail = sjis(u"行] ") + "\r\n" + sjis(u"任意のキーを押してください");
    ASSERT_TRUE(shown.text.starts_with(head)) << shown.text;
    ASSERT_TRUE(shown.text.ends_with(tail)) << shown.text;
    // What is left between head and tail is the line number. Its value is left open; it only has
    // to be there and consist of digits.
    const std::string line =
        shown.text.substr(head.size(), shown.text.size() - head.size() - tail.size());
    EXPECT_FALSE(line.empty());
    EXPECT_EQ(line.find_first_not_of("0123456789"), std::string::npos) << line;
    EXPECT_EQ(window.text("T_CTDAY"), "");
}

TEST_F(startup, stops_when_the_system_gives_no_path) {
    // The fixture has already filled in a path, so it must be cleared. An empty answer is treated
    // like a path without a folder, and the caption, made from the program's name, keeps only its
    // extension.
    system.own_file.clear();
    EXPECT_EQ(run(), 1);
    ASSERT_EQ(window.notices.size(), 1u);
    EXPECT_EQ(window.notices[0].kind, platform::notice_kind::stop);
    EXPECT_EQ(window.notices[0].caption, ".EXE");
}

TEST_F(startup, an_unreachable_path_query_is_a_fatal_error) {
    // Here the query itself fails, unlike an empty answer, so the notice is the fatal error. The
    // title still lacks version and mode, which shows that the query comes before the title is
    // set.
    system.own_path_unreachable = true;
    EXPECT_EQ(run(), 1);
    ASSERT_EQ(window.notices.size(), 1u);
    EXPECT_EQ(window.notices[0].kind, platform::notice_kind::fatal_error);
    EXPECT_EQ(window.title(), "Lotwright(Light)");
}

TEST_F(startup, a_control_that_is_missing_from_the_window_is_a_fatal_error) {
    form::window_description without_undo = form::mainform;
    // The entry is blanked rather than erased, so the controls behind it keep their places and
    // only this one cannot be found. The change is made to a copy; mainform stays whole for the
    // other tests.
    without_undo.controls[10] = {};
    memory_window incomplete(without_undo);
    EXPECT_EQ(app_run(incomplete), 1);
    ASSERT_EQ(incomplete.notices.size(), 1u);
    const auto parts = read_fatal_error(incomplete.notices[0].text);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->error_number, 1013);
    EXPECT_EQ(incomplete.title(), "Lotwright(Light)");
}

TEST_F(startup, input_made_meanwhile_is_handled_afterwards_in_order) {
    // The order shows in the result. BT_1 converts to HTML and BT_2 then goes back, leaving "abc"
    // in TEXT mode. The other way round, BT_2 would clear the box first and the run would end in
    // HTML mode.
    window.during_start_up.type("abc");
    window.during_start_up.click("T_CTDAY");
    window.during_start_up.press("BT_1");
    window.during_start_up.press("BT_2");
    EXPECT_EQ(run(), 0);
    // The click came after start-up's own update; Execute before Back to TEXT.
    EXPECT_EQ(window.text("T_CTDAY"), sjis(u" 6日"));
    EXPECT_EQ(window.title(), text_mode_title());
    EXPECT_EQ(window.text("ED_FORM"), "abc");
}

TEST_F(startup, at_most_64_events_wait_and_more_are_dropped) {
    // Six clicks more than the list holds. There are nine lengths, 2 to 10, and 64 is 7 times 9
    // plus 1, so the clicks that are kept move the display on by a single step, from 5 to 6.
    for (int i = 0; i < 70; ++i) window.during_start_up.click("T_CTDAY");
    window.seller.click("T_CTDAY");
    EXPECT_EQ(run(), 0);
    // 64 clicks after start-up's update show 6, 7, ... round the nine lengths to 6 again; the one
    // made after the queue was worked off shows 7. With all 70 it would be 4.
    EXPECT_EQ(window.text("T_CTDAY"), sjis(u" 7日"));
}

TEST_F(startup, closing_the_window_meanwhile_ends_the_program_in_order) {
    // Closing during start-up is an ordinary end: status 0 and no notice, unlike the failures
    // above.
    window.during_start_up.close();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(window.notices.empty());
}

}  // namespace
}  // namespace bidloom::testing
