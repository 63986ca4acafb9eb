// Confirm: the clipboard and the two output files, to the byte, and what happens when one of them
// cannot take the text.

#include <cerrno>

#include "platform/failure.hpp"
#include "tests/program/program_fixture.hpp"

namespace bidloom::testing {
namespace {

using platform::answer;
using transfer = program_test;

TEST_F(transfer, the_whole_road_of_a_listing) {
    const std::string typed = sjis(
        u"　＋［青新品］未開封＃美品＃\n［赤本日限り］の特価です。\n\n"
        u"＃送料無料＃でお届けします。");
    window.seller.type(lines(typed));
    window.seller.press("BT_1");
    window.seller.click("T_CNVGO");
    window.seller.press("BT_1");
    window.answers.push_back(answer::yes);

    EXPECT_EQ(run(), 0);

    const std::string html =
        lines(sjis(u"　<BIG><FONT COLOR=\"#0000FF\">新品</FONT>未開封<B>美品</B></BIG><BR>\n"
                   u"<FONT COLOR=\"#FF0000\">本日限り</FONT>の特価です。<BR>\n"
                   u"<BR>\n"
                   u"<B>送料無料</B>でお届けします。<BR>\n"));
    EXPECT_EQ(file("bdl_text.txt"), lines(typed));
    EXPECT_EQ(file("bdl_html.txt"), html);
    EXPECT_EQ(system.clipboard, html);
    ASSERT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(window.questions[0].owner, "BT_1");
    EXPECT_EQ(window.questions[0].caption, "Lotwright(Light) Ver1.0 ");
    EXPECT_EQ(window.questions[0].text, sjis(u"転送しました。終了しますか？"));
    // Yes ended the program; the seller never closed the window.
    EXPECT_TRUE(window.form_exists());
}

TEST_F(transfer, writes_exactly_the_bytes_of_both_texts) {
    window.seller.type("abc");
    window.seller.press("BT_1");
    window.seller.press("BT_1");
    window.answers.push_back(answer::no);
    run();
    EXPECT_EQ(file("bdl_text.txt"), "abc");
    EXPECT_EQ(file("bdl_html.txt"), "abc<BR>\r\n");
    EXPECT_EQ(system.clipboard, "abc<BR>\r\n");
}

TEST_F(transfer, hand_edits_reach_the_html_file_and_the_clipboard_only) {
    write_file("bdl_text.txt", std::string(10'000, 'o'));
    write_file("bdl_html.txt", std::string(10'000, 'o'));
    window.seller.type("abc");
    window.seller.press("BT_1");
    window.seller.press("BT_1");
    window.answers.push_back(answer::no);
    window.seller.type("edited<BR>\r\n");
    window.seller.press("BT_1");
    window.answers.push_back(answer::no);
    run();
    // Both files were replaced, each time, never extended.
    EXPECT_EQ(file("bdl_text.txt"), "abc");
    EXPECT_EQ(file("bdl_html.txt"), "edited<BR>\r\n");
    EXPECT_EQ(system.clipboard, "edited<BR>\r\n");
    EXPECT_EQ(window.questions.size(), 2u);
    EXPECT_EQ(window.title(), html_mode_title());
}

TEST_F(transfer, an_empty_text_gives_empty_files_and_an_empty_clipboard) {
    window.seller.type("abc");
    window.seller.press("BT_1");
    window.seller.press("BT_2");
    window.seller.press("BT_2");  // Clear
    window.seller.press("BT_1");
    window.seller.press("BT_1");
    window.answers.push_back(answer::no);
    run();
    EXPECT_EQ(file("bdl_text.txt"), "");
    EXPECT_EQ(file("bdl_html.txt"), "");
    EXPECT_EQ(system.clipboard, "");
}

TEST_F(transfer, confirm_never_changes_the_mode_the_message_or_the_undo) {
    window.seller.type(sjis(u"＃太字＃"));
    window.seller.press("BT_1");
    window.seller.click("T_CNVGO");
    window.seller.press("BT_1");
    window.answers.push_back(answer::no);
    window.seller.click("T_CNVNG");
    run();
    EXPECT_EQ(window.title(), html_mode_title());
    EXPECT_EQ(window.text("BT_1"), sjis(u"確認"));
    EXPECT_EQ(window.text("ED_FORM"), sjis(u"＃太字＃") + "<BR>\r\n");
}

TEST_F(transfer, a_busy_clipboard_is_reported_and_no_transfer_is_announced) {
    system.clipboard_busy = true;
    window.seller.type("abc");
    window.seller.press("BT_1");
    window.seller.press("BT_1");
    run();
    EXPECT_FALSE(system.clipboard.has_value());
    EXPECT_EQ(file("bdl_text.txt"), "abc");
    EXPECT_EQ(file("bdl_html.txt"), "abc<BR>\r\n");
    EXPECT_TRUE(window.questions.empty());
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].owner, "BT_1");
    EXPECT_EQ(window.messages[0].caption, "Lotwright(Light) Ver1.0 ");
    EXPECT_EQ(window.messages[0].text, sjis(u"クリップボードに転送できませんでした。"));
    EXPECT_EQ(window.title(), html_mode_title());
    EXPECT_EQ(window.text("ED_FORM"), "abc<BR>\r\n");
}

TEST_F(transfer, a_file_that_cannot_be_written_keeps_the_seller_in_html_mode) {
    // The HTML file cannot take its place (a folder of its name, say); the text file is put back.
    system.file_fault =
        platform::memory::pair_fault{platform::memory::pair_step::replacing_second, EISDIR};
    window.seller.type("abc");
    window.seller.press("BT_1");
    window.seller.click("T_CNVGO");
    window.seller.press("BT_1");
    window.seller.meanwhile([&] {
        // Both files are the old ones: there were none.
        EXPECT_FALSE(file("bdl_text.txt").has_value());
        EXPECT_FALSE(file("bdl_html.txt").has_value());
    });
    window.seller.press("BT_1");
    window.answers.push_back(answer::no);

    EXPECT_EQ(run(), 0);

    ASSERT_EQ(window.notices.size(), 1u);
    EXPECT_EQ(window.notices[0].kind, platform::notice_kind::fatal_error);
    EXPECT_EQ(window.notices[0].caption, "bidloom.EXE");
    const auto parts = read_fatal_error(window.notices[0].text);
    ASSERT_TRUE(parts.has_value()) << window.notices[0].text;
    EXPECT_EQ(parts->error_number, EISDIR);
    EXPECT_FALSE(parts->explanation.empty());
    // The line that writes bdl_html.txt, as the notice has always named it (that of bdl_text.txt
    // is 24).
    EXPECT_EQ(parts->line, 25u);
    // The first Confirm asked nothing; the second one, asking the same of the files, transferred.
    ASSERT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(file("bdl_text.txt"), "abc");
    EXPECT_EQ(file("bdl_html.txt"), "abc<BR>\r\n");
    EXPECT_EQ(window.title(), html_mode_title());
    EXPECT_EQ(window.text("ED_FORM"), "abc<BR>\r\n");
    using kind = platform::memory::file_request::kind;
    ASSERT_EQ(system.file_requests.size(), 6u);
    for (const std::size_t confirm : {0u, 3u}) {
        const auto& requests = system.file_requests;
        EXPECT_EQ(requests[confirm].what, kind::stage);
        EXPECT_EQ(requests[confirm].file, folder.path() / "bdl_text.txt");
        EXPECT_EQ(requests[confirm].bytes, "abc");
        EXPECT_EQ(requests[confirm + 1].what, kind::stage);
        EXPECT_EQ(requests[confirm + 1].file, folder.path() / "bdl_html.txt");
        EXPECT_EQ(requests[confirm + 1].bytes, "abc<BR>\r\n");
        EXPECT_EQ(requests[confirm + 2].what, kind::replace_pair);
        EXPECT_EQ(requests[confirm + 2].file, folder.path() / "bdl_text.txt");
        EXPECT_EQ(requests[confirm + 2].second, folder.path() / "bdl_html.txt");
    }
}

TEST_F(transfer, after_a_failure_on_the_text_file_the_html_file_is_not_begun) {
    // The disk is full before the text file's new content is written.
    system.file_fault =
        platform::memory::pair_fault{platform::memory::pair_step::staging_first, ENOSPC};
    window.seller.type("abc");
    window.seller.press("BT_1");
    window.seller.press("BT_1");
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(told_system_error(window, ENOSPC));
    ASSERT_EQ(system.file_requests.size(), 1u);
    EXPECT_EQ(system.file_requests[0].file, folder.path() / "bdl_text.txt");
    EXPECT_FALSE(file("bdl_text.txt").has_value());
    EXPECT_FALSE(file("bdl_html.txt").has_value());
    EXPECT_TRUE(window.questions.empty());
    // The clipboard was filled before the files.
    EXPECT_EQ(system.clipboard, "abc<BR>\r\n");
}

// Whatever step of writing the pair fails, the notice names the line of the file it concerns (24
// for bdl_text.txt, 25 for bdl_html.txt) with the system's error, neither file changes, and the
// window keeps the text in HTML mode.
TEST_F(transfer, a_failure_at_any_step_of_the_pair_names_the_line_of_its_file) {
    using platform::memory::pair_step;
    const struct {
        pair_step at;
        unsigned line;
    } steps[] = {{pair_step::staging_first, 24},
                 {pair_step::staging_second, 25},
                 {pair_step::replacing_first, 24},
                 {pair_step::replacing_second, 25}};
    write_file("bdl_text.txt", "earlier text");
    write_file("bdl_html.txt", "earlier html");
    for (const auto& step : steps) {
        SCOPED_TRACE(step.line);
        memory_window fresh;
        system.file_fault = platform::memory::pair_fault{step.at, ENOSPC};
        fresh.seller.type("abc");
        fresh.seller.press("BT_1");
        fresh.seller.press("BT_1");
        EXPECT_EQ(app_run(fresh), 0);
        EXPECT_TRUE(told_system_error(fresh, ENOSPC));
        const auto parts = read_fatal_error(fresh.notices.empty() ? "" : fresh.notices[0].text);
        ASSERT_TRUE(parts.has_value());
        EXPECT_EQ(parts->line, step.line);
        EXPECT_EQ(file("bdl_text.txt"), "earlier text");
        EXPECT_EQ(file("bdl_html.txt"), "earlier html");
        EXPECT_TRUE(fresh.questions.empty());
        EXPECT_EQ(fresh.text("ED_FORM"), "abc<BR>\r\n");
    }
}

TEST_F(transfer, any_other_failure_in_a_handler_ends_the_program_with_status_1) {
    system.clipboard_failure = platform::error::out_of_memory;
    window.seller.type("abc");
    window.seller.press("BT_1");
    window.seller.press("BT_1");
    window.seller.press("BT_2");
    EXPECT_EQ(run(), 1);
    ASSERT_EQ(window.notices.size(), 1u);
    const auto parts = read_fatal_error(window.notices[0].text);
    ASSERT_TRUE(parts.has_value()) << window.notices[0].text;
    EXPECT_EQ(parts->error_number, 7);
    EXPECT_FALSE(file("bdl_text.txt").has_value());
    // The program ended there: Back to TEXT never ran.
    EXPECT_EQ(window.title(), html_mode_title());
}

TEST_F(transfer, files_go_beside_a_program_whose_path_code_page_932_cannot_spell) {
    // ソ ends with the byte 5C in code page 932, and é has no code there at all.
    const std::filesystem::path beside = folder.path() / std::filesystem::path(u"\u30BD\u00E9");
    std::filesystem::create_directory(beside);
    system.own_file = beside / "bidloom.exe";
    window.seller.type("abc");
    window.seller.press("BT_1");
    window.seller.press("BT_1");
    window.answers.push_back(answer::yes);
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(window.notices.empty());
    EXPECT_EQ(file(beside / "bdl_text.txt"), "abc");
    EXPECT_EQ(file(beside / "bdl_html.txt"), "abc<BR>\r\n");
}

// Where Confirm puts the two files: never beside an installed copy; beside the program where files
// can be created there; in the user's data folder where the system refuses; and nowhere after any
// other failure, which the fatal-error notice reports while the window keeps the text for a later
// Confirm.
struct output_place {
    const char* name;
    bool installed;
    bool program_folder_writable;
    std::optional<int> create_failure;       // of the attempt to create a file in the folder
    std::optional<int> make_folder_failure;  // of making the data folder
    bool has_data_folder;
    std::optional<int> notice;  // the error that the first Confirm's notice names
    const char* files_in;       // "program" or "data"
};

void PrintTo(const output_place& example, std::ostream* out) {
    *out << example.name;
}

class confirm_puts_the_files : public program_test,
                               public ::testing::WithParamInterface<output_place> {};

TEST_P(confirm_puts_the_files, in_one_folder_as_the_system_allows) {
    const output_place& example = GetParam();
    system.installed = example.installed;
    system.program_folder_writable = example.program_folder_writable;
    system.create_failure = example.create_failure;
    system.make_folder_failure = example.make_folder_failure;
    const std::filesystem::path data = folder.path() / "data" / "bidloom";
    if (example.has_data_folder) system.data_folder = data;
    window.seller.type(sjis(u"＃新品＃"));
    window.seller.press("BT_1");
    window.seller.click("T_CNVGO");
    window.seller.press("BT_1");
    window.seller.meanwhile([&] {
        system.create_failure.reset();
        system.make_folder_failure.reset();
        system.data_folder = data;
    });
    window.seller.press("BT_1");
    window.answers.push_back(answer::no);
    window.answers.push_back(answer::yes);

    EXPECT_EQ(run(), 0);

    const std::string html = sjis(u"<B>新品</B><BR>\r\n");
    const std::filesystem::path beside = folder.path();
    if (example.notice) {
        EXPECT_TRUE(told_system_error(window, *example.notice));
        // The first Confirm stopped at the notice; the second, once the cause was gone, asked.
        EXPECT_EQ(window.questions.size(), 1u);
    } else {
        EXPECT_TRUE(window.notices.empty());
        EXPECT_EQ(window.questions.size(), 2u);
    }
    EXPECT_EQ(system.clipboard, html);
    const std::filesystem::path there =
        std::string_view(example.files_in) == "data" ? data : beside;
    const std::filesystem::path elsewhere = there == data ? beside : data;
    EXPECT_EQ(file(there / "bdl_text.txt"), sjis(u"＃新品＃"));
    EXPECT_EQ(file(there / "bdl_html.txt"), html);
    EXPECT_FALSE(file(elsewhere / "bdl_text.txt").has_value());
    EXPECT_FALSE(file(elsewhere / "bdl_html.txt").has_value());
    // The data folder is made only when the files go there.
    EXPECT_EQ(std::filesystem::exists(data), there == data);
    // An installed copy never tries its own folder, not even to find out.
    if (example.installed) {
        EXPECT_TRUE(system.asked_to_create_in.empty());
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    transfer, confirm_puts_the_files,
    ::testing::Values(
        output_place{"writable_program_folder", false, true, {}, {}, true, {}, "program"},
        output_place{"refused_program_folder", false, false, {}, {}, true, {}, "data"},
        output_place{"installed_copy_in_a_folder_it_may_write", true, true, {}, {}, true, {}, "data"},
        output_place{"installed_copy_of_a_user_without_a_data_folder", true, true, {}, {}, false, ENOENT, "data"},
        output_place{"full_disk_beside_the_program", false, true, ENOSPC, {}, true, ENOSPC, "program"},
        output_place{"full_disk_in_the_data_folder", false, false, {}, ENOSPC, true, ENOSPC, "data"}),
    [](const auto& example) { return std::string(example.param.name); });
// clang-format on

TEST_F(transfer, a_failure_to_find_the_folder_names_its_own_line_and_keeps_the_text) {
    system.create_failure = 5;
    window.seller.type("abc");
    window.seller.press("BT_1");
    window.seller.press("BT_1");
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(window.notices.size(), 1u);
    const auto parts = read_fatal_error(window.notices[0].text);
    ASSERT_TRUE(parts.has_value()) << window.notices[0].text;
    // Neither line of the two files: those stay 24 and 25 for what fails in writing them.
    EXPECT_NE(parts->line, 24u);
    EXPECT_NE(parts->line, 25u);
    EXPECT_FALSE(file("bdl_text.txt").has_value());
    EXPECT_EQ(window.title(), html_mode_title());
    EXPECT_EQ(window.text("ED_FORM"), "abc<BR>\r\n");
}

}  // namespace
}  // namespace bidloom::testing
