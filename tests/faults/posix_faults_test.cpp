// Faults around the seller's text on Linux, with the real POSIX file calls under the program and
// the window held in memory: a folder or a file that may not be written, a directory named as the
// file, very large files, bytes that are no text, a name in double-byte characters. Each time the
// program says what happened, and the seller's text stays in the window or reaches both files.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/run.hpp"
#include "tests/faults/posix_files.hpp"
#include "tests/program/program_fixture.hpp"
#include "text/testing/cp932.hpp"

namespace bidloom::testing {
namespace {

using platform::answer;

class faults : public ::testing::Test {
  protected:
    faults() { system.own_file = folder.path() / "bidloom"; }

    int run(const std::filesystem::path& file_name = {}) {
        return app::run(window, system, file_name.native());
    }
    std::optional<std::string> file(const std::filesystem::path& name) const {
        std::ifstream input(folder.path() / name, std::ios::binary);
        if (!input) return std::nullopt;
        std::ostringstream bytes;
        bytes << input.rdbuf();
        return bytes.str();
    }
    void write_file(const std::filesystem::path& name, std::string_view bytes) const {
        std::ofstream output(folder.path() / name, std::ios::binary);
        output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    temporary_folder folder;
    memory_window window;
    posix_files system;
};

constexpr uid_t nobody = 65534;

// Runs `body` in a child process as a user who may not write into root's folders (root may write
// anywhere); the child ends with status 0 when `body` returns no complaint.
void as_ordinary_user(const std::function<std::string()>& body) {
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) {
                std::fputs("cannot become an ordinary user\n", stderr);
                _exit(2);
            }
            const std::string complaint = body();
            std::fputs(complaint.c_str(), stderr);
            _exit(complaint.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(faults, a_read_only_program_folder_sends_both_files_to_the_data_folder) {
    const std::filesystem::path home = folder.path() / "home";
    std::filesystem::create_directory(home);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(folder.path().c_str(), nobody, nobody), 0);
        ASSERT_EQ(chown(home.c_str(), nobody, nobody), 0);
    }
    ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
    system.data_folder = home / ".local" / "share" / "bidloom" / "";
    const std::string typed = sjis(u"＃新品＃未開封");
    const std::string html = sjis(u"<B>新品</B>未開封<BR>\r\n");
    window.seller.type(typed);
    window.seller.press("BT_1");
    window.seller.click("T_CNVGO");
    window.seller.press("BT_1");
    window.answers.push_back(answer::yes);

    as_ordinary_user([&] {
        std::ostringstream complaint;
        if (const int status = run(); status != 0) complaint << "status " << status << "\n";
        if (!window.notices.empty()) complaint << "a notice: " << window.notices[0].text << "\n";
        if (window.questions.size() != 1) complaint << window.questions.size() << " questions\n";
        if (file(system.data_folder / "bdl_text.txt") != typed)
            complaint << "bdl_text.txt differs\n";
        if (file(system.data_folder / "bdl_html.txt") != html)
            complaint << "bdl_html.txt differs\n";
        if (file("bdl_text.txt") || file("bdl_html.txt"))
            complaint << "a file beside the program\n";
        struct stat status {};
        if (::stat(system.data_folder.c_str(), &status) != 0 || (status.st_mode & 0777) != 0700) {
            complaint << "the data folder is not the user's own\n";
        }
        // Nothing else was left in the program's folder, the probe file included.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            if (entry.path() != home) complaint << "left behind: " << entry.path() << "\n";
        }
        return complaint.str();
    });
}

TEST_F(faults, a_read_only_program_folder_without_a_data_folder_is_reported_and_the_text_stays) {
    if (geteuid() == 0) {
        ASSERT_EQ(chown(folder.path().c_str(), nobody, nobody), 0);
    }
    ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
    // Inside the read-only folder: it cannot be made either.
    system.data_folder = folder.path() / "share" / "bidloom" / "";
    const std::string typed = sjis(u"＃新品＃未開封");
    const std::string html = sjis(u"<B>新品</B>未開封<BR>\r\n");
    window.seller.type(typed);
    window.seller.press("BT_1");
    window.seller.click("T_CNVGO");
    window.seller.press("BT_1");
    window.seller.meanwhile([&] { chmod(folder.path().c_str(), 0755); });
    window.seller.press("BT_1");
    window.answers.push_back(answer::yes);

    as_ordinary_user([&] {
        std::ostringstream complaint;
        const int status = run();
        if (status != 0) complaint << "status " << status << "\n";
        if (!told_system_error(window, EACCES)) {
            complaint << told_system_error(window, EACCES).message() << "\n";
        }
        // The first Confirm asked nothing; once the folder could be written the second one did.
        if (window.questions.size() != 1) complaint << window.questions.size() << " questions\n";
        if (file("bdl_text.txt") != typed) complaint << "bdl_text.txt differs\n";
        if (file("bdl_html.txt") != html) complaint << "bdl_html.txt differs\n";
        if (window.text("ED_FORM") != html) complaint << "ED_FORM lost the text\n";
        return complaint.str();
    });
}

TEST_F(faults, a_read_only_output_file_is_kept_and_the_text_stays_in_the_window) {
    write_file("bdl_html.txt", "earlier listing");
    ASSERT_EQ(chmod((folder.path() / "bdl_html.txt").c_str(), 0444), 0);
    window.seller.type("abc");
    window.seller.press("BT_1");
    window.seller.press("BT_1");
    window.answers.push_back(answer::no);

    EXPECT_EQ(run(), 0);

    EXPECT_TRUE(told_system_error(window, EACCES));
    EXPECT_TRUE(window.questions.empty());
    // The pair stays the old one: there was no text file, and there is none.
    EXPECT_FALSE(file("bdl_text.txt"));
    EXPECT_EQ(file("bdl_html.txt"), "earlier listing");
    EXPECT_EQ(window.title(), html_mode_title());
    EXPECT_EQ(window.text("ED_FORM"), "abc<BR>\r\n");
}

TEST_F(faults, a_directory_named_as_the_file_ends_start_up_with_the_system_error) {
    std::filesystem::create_directory(folder.path() / "listing");
    EXPECT_EQ(run(folder.path() / "listing"), 1);
    EXPECT_TRUE(told_system_error(window, EISDIR));
    EXPECT_EQ(window.title(), text_mode_title());
    EXPECT_EQ(window.text("ED_FORM"), "");
}

TEST_F(faults, a_file_named_in_double_byte_characters_is_loaded_and_transferred) {
    const std::filesystem::path name = folder.path() / std::filesystem::path(u"商品説明ソ.txt");
    write_file(name, sjis(u"ソフト表紙\r\n＋大特価"));
    window.seller.press("BT_1");
    window.seller.click("T_CNVGO");
    window.seller.press("BT_1");
    window.answers.push_back(answer::yes);

    EXPECT_EQ(run(name), 0);

    EXPECT_TRUE(window.notices.empty());
    EXPECT_EQ(file("bdl_text.txt"), sjis(u"ソフト表紙\r\n＋大特価\r\n"));
    EXPECT_EQ(file("bdl_html.txt"), sjis(u"ソフト表紙<BR>\r\n<BIG>大特価</BIG><BR>\r\n"));
}

// Bytes that are no text of code page 932 go through loading, Execute, the conversion and Confirm
// unchanged: the loader drops NUL bytes and a 0x1A at the very end, and nothing else. Written as
// readable texts (text/testing/cp932.hpp): ⏎ CR, ␊ LF, → tab, ␀ NUL, ␚ 1A, \\xNN any byte.
struct odd_bytes {
    const char* name;
    const char* file;
    const char* text;  // in ED_FORM after loading, and in bdl_text.txt
    const char* html;  // in ED_FORM after Execute and the conversion, and in bdl_html.txt
};

void PrintTo(const odd_bytes& example, std::ostream* out) {
    *out << example.name;
}

class odd_bytes_reach_both_files : public faults,
                                   public ::testing::WithParamInterface<odd_bytes> {};

TEST_P(odd_bytes_reach_both_files, from_the_file_through_execute_and_convert) {
    write_file("listing.txt", cp932(GetParam().file));
    window.seller.press("BT_1");
    window.seller.click("T_CNVGO");
    window.seller.press("BT_1");
    window.answers.push_back(answer::yes);

    EXPECT_EQ(run(folder.path() / "listing.txt"), 0);

    EXPECT_TRUE(window.notices.empty());
    const std::string text = file("bdl_text.txt").value_or("(none)");
    const std::string html = file("bdl_html.txt").value_or("(none)");
    EXPECT_EQ(text, cp932(GetParam().text)) << readable(text);
    EXPECT_EQ(html, cp932(GetParam().html)) << readable(html);
    EXPECT_EQ(system.clipboard, cp932(GetParam().html));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(faults, odd_bytes_reach_both_files, ::testing::Values(
    odd_bytes{"nul_and_end_of_file_bytes", "a␀b␚c⏎␊␚", "ab␚c⏎␊", "ab␚c<BR>⏎␊"},
    odd_bytes{"lead_byte_at_the_very_end", "＃a＃⏎␊abc\\x82",
              "＃a＃⏎␊abc\\x82⏎␊", "<B>a</B><BR>⏎␊abc\\x82<BR>⏎␊"},
    odd_bytes{"lead_byte_before_a_line_break", "\\x82⏎␊＃b＃",
              "\\x82⏎␊＃b＃⏎␊", "\\x82<BR>⏎␊<B>b</B><BR>⏎␊"},
    odd_bytes{"lead_byte_before_a_tab", "\\x82→＃c＃", "\\x82→＃c＃⏎␊", "\\x82→<B>c</B><BR>⏎␊"}),
    [](const auto& example) { return std::string(example.param.name); });
// clang-format on

// A listing of `lines` lines of `units` pieces of bold and plain double-byte text each, at least
// `at_least` bytes in all, and its HTML after Execute and the conversion.
struct large_listing {
    std::string text;
    std::string html;
};

large_listing make_listing(std::size_t units, std::size_t at_least) {
    const std::string unit = sjis(u"＃新品＃未開封 ");
    const std::string html_unit = sjis(u"<B>新品</B>未開封 ");
    large_listing listing;
    listing.text.reserve(at_least + units * unit.size() + 16);
    listing.html.reserve(at_least * 2);
    for (std::size_t line = 0; listing.text.size() < at_least; ++line) {
        const std::string number = std::to_string(line) + ":";
        listing.text += number;
        listing.html += number;
        for (std::size_t n = 0; n < units; ++n) {
            listing.text += unit;
            listing.html += html_unit;
        }
        listing.text += "\r\n";
        listing.html += "<BR>\r\n";
    }
    return listing;
}

TEST_F(faults, a_hundred_mebibyte_file_reaches_both_files_whole) {
    const large_listing listing = make_listing(8, std::size_t{100} * 1024 * 1024);
    write_file("listing.txt", listing.text);
    window.seller.press("BT_1");
    window.seller.click("T_CNVGO");
    window.seller.press("BT_1");
    window.answers.push_back(answer::yes);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run(folder.path() / "listing.txt"), 0);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

    EXPECT_TRUE(window.notices.empty());
    EXPECT_TRUE(file("bdl_text.txt") == listing.text);
    EXPECT_TRUE(file("bdl_html.txt") == listing.html);
    EXPECT_TRUE(system.clipboard == listing.html);
    // Linear work on 100 MiB takes seconds, also under the sanitizers; quadratic work never ends.
    EXPECT_LT(took.count(), 60.0);
}

TEST_F(faults, a_ten_mebibyte_line_reaches_both_files_whole) {
    const large_listing listing = make_listing(10 * 1024 * 1024 / 15 + 1, 1);
    ASSERT_EQ(std::count(listing.text.begin(), listing.text.end(), '\n'), 1);
    ASSERT_GE(listing.text.size(), 10u * 1024 * 1024);
    write_file("listing.txt", listing.text);
    window.seller.press("BT_1");
    window.seller.click("T_CNVGO");
    window.seller.press("BT_1");
    window.answers.push_back(answer::yes);

    EXPECT_EQ(run(folder.path() / "listing.txt"), 0);

    EXPECT_TRUE(window.notices.empty());
    EXPECT_TRUE(file("bdl_text.txt") == listing.text);
    EXPECT_TRUE(file("bdl_html.txt") == listing.html);
}

}  // namespace
}  // namespace bidloom::testing
