// Faults around the seller's text on Linux, with the real POSIX file calls under the program and
// the window held in memory: a folder or a file that may not be written, a directory named as the
// file, very large files, bytes that are no text, a name in double-byte characters. Each time the
// program says what happened, and the seller's text stays in the window or reaches both files.

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "app/run.hpp"
#include "tests/faults/posix_files.hpp"
#include "tests/program/program_fixture.hpp"
#include "text/line_breaks.hpp"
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

// Runs `body` in a child process that must end within `seconds`; what it complained of, empty for
// nothing. A body that answers "skip: ..." found what it needs missing.
std::string in_child(const std::function<std::string()>& body, unsigned seconds = 30) {
    int report[2];
    if (::pipe(report) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        ::close(report[0]);
        ::alarm(seconds);
        const std::string complaint = body();
        if (::write(report[1], complaint.data(), complaint.size()) < 0) _exit(3);
        _exit(0);
    }
    ::close(report[1]);
    std::string complaint;
    char buffer[512];
    ssize_t got = 0;
    while ((got = ::read(report[0], buffer, sizeof buffer)) > 0) {
        complaint.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) {
        complaint += "ended by signal " + std::to_string(WTERMSIG(status));
        if (WTERMSIG(status) == SIGALRM) complaint += " after " + std::to_string(seconds) + " s";
    } else if (WEXITSTATUS(status) != 0) {
        complaint += "ended with status " + std::to_string(WEXITSTATUS(status));
    }
    return complaint;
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

// A file's attribute flags (chattr), a flag set for a test and taken off again at its end.
class attribute_flags {
  public:
    explicit attribute_flags(const char* file) : fd_(::open(file, O_RDONLY | O_CLOEXEC)) {}
    attribute_flags(const attribute_flags&) = delete;
    attribute_flags& operator=(const attribute_flags&) = delete;
    ~attribute_flags() {
        if (set_) ::ioctl(fd_, FS_IOC_SETFLAGS, &old_);
        if (fd_ >= 0) ::close(fd_);
    }
    bool set(int flag) {
        if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &old_) != 0) return false;
        int flags = old_ | flag;
        set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
        return set_;
    }

  private:
    int fd_;
    int old_ = 0;
    bool set_ = false;
};

// Every file in the folder with its permissions and bytes.
std::map<std::string, std::string> folder_state(const std::filesystem::path& where) {
    std::map<std::string, std::string> state;
    for (const auto& entry : std::filesystem::directory_iterator(where)) {
        struct stat status {};
        ::lstat(entry.path().c_str(), &status);
        std::string content = std::to_string(status.st_mode) + " " + std::to_string(status.st_uid);
        if (S_ISREG(status.st_mode)) {
            std::ifstream input(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << input.rdbuf();
            content += ": " + bytes.str();
        }
        state[entry.path().filename()] = content;
    }
    return state;
}

// Confirm of `listing` in the program's folder `where`, where the system refuses bdl_html.txt
// with `error`: what differs from the old pair staying as it was, nothing else left in the folder,
// and the notice of the error at the line that writes bdl_html.txt.
class pair_faults : public faults {
  protected:
    std::string confirm_keeps_the_old_pair(const std::filesystem::path& where, int error,
                                           const std::string& listing = "new listing") {
        system.own_file = where / "bidloom";
        const auto before = folder_state(where);
        window.seller.type(listing);
        window.seller.press("BT_1");
        window.seller.press("BT_1");
        std::ostringstream complaint;
        if (const int status = run(); status != 0) complaint << "status " << status << "\n";
        if (!told_system_error(window, error)) {
            complaint << told_system_error(window, error).message() << "\n";
        } else if (read_fatal_error(window.notices[0].text)->line != 25) {
            complaint << "line " << read_fatal_error(window.notices[0].text)->line << "\n";
        }
        const auto after = folder_state(where);
        for (const auto& [name, content] : after) {
            const auto old = before.find(name);
            if (old == before.end()) {
                complaint << "new in the folder: " << name << "\n";
            } else if (old->second != content) {
                complaint << name << " changed: " << readable(content) << "\n";
            }
        }
        for (const auto& [name, content] : before) {
            if (!after.contains(name)) complaint << "gone: " << name << "\n";
        }
        if (window.text("ED_FORM") != text::convert_line_breaks(listing))
            complaint << "ED_FORM lost the text\n";
        return complaint.str();
    }
};

// The disk fills up with the HTML file, once the text file's new content is written.
TEST_F(pair_faults, a_full_disk_keeps_the_old_pair) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system takes root";
    const std::filesystem::path disk = folder.path() / "disk";
    std::filesystem::create_directory(disk);
    std::string listing;
    while (listing.size() < std::size_t{150} * 1024) listing += "ab\r\n";
    listing.resize(listing.size() - 2);
    const std::string complaint = in_child([&]() -> std::string {
        // A mount of this process's own, gone with it.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=512k") != 0) {
            return "skip: no tmpfs can be mounted here";
        }
        // 150 KiB of text and 300 KiB of HTML beside 128 KiB of other files on 512 KiB.
        write_file(disk / "photo.jpg", std::string(std::size_t{128} * 1024, 'p'));
        write_file(disk / "bdl_text.txt", "earlier text");
        write_file(disk / "bdl_html.txt", "earlier html");
        return confirm_keeps_the_old_pair(disk, ENOSPC, listing);
    });
    if (complaint.starts_with("skip:")) GTEST_SKIP() << complaint;
    EXPECT_EQ(complaint, "");
}

TEST_F(pair_faults, a_directory_in_place_of_the_html_file_keeps_the_old_pair) {
    write_file("bdl_text.txt", "earlier text");
    std::filesystem::create_directory(folder.path() / "bdl_html.txt");
    write_file(folder.path() / "bdl_html.txt" / "inside", "x");
    EXPECT_EQ(confirm_keeps_the_old_pair(folder.path(), EISDIR), "");
}

// In a folder where anyone may make files but only a file's owner may rename or remove it (as
// /tmp), the HTML file of another user can be written but not replaced: the rename fails once the
// text file has taken its place, and the old text file comes back.
TEST_F(pair_faults, an_html_file_of_another_user_in_a_shared_folder_keeps_the_old_pair) {
    if (geteuid() != 0) GTEST_SKIP() << "files of two users take root to make";
    const std::filesystem::path shared = folder.path() / "shared";
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    write_file(shared / "bdl_html.txt", "earlier html of root");
    ASSERT_EQ(::chmod((shared / "bdl_html.txt").c_str(), 0666), 0);
    write_file(shared / "bdl_text.txt", "earlier text of the seller");
    ASSERT_EQ(::chown((shared / "bdl_text.txt").c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chmod((shared / "bdl_text.txt").c_str(), 0600), 0);
    EXPECT_EQ(in_child([&]() -> std::string {
                  if (setgid(nobody) != 0 || setuid(nobody) != 0) return "not an ordinary user";
                  return confirm_keeps_the_old_pair(shared, EPERM);
              }),
              "");
}

TEST_F(pair_faults, an_immutable_html_file_keeps_the_old_pair) {
    write_file("bdl_text.txt", "earlier text");
    write_file("bdl_html.txt", "earlier html");
    attribute_flags html((folder.path() / "bdl_html.txt").c_str());
    if (!html.set(FS_IMMUTABLE_FL)) GTEST_SKIP() << "no immutable files here (root on ext4, say)";
    EXPECT_EQ(confirm_keeps_the_old_pair(folder.path(), EPERM), "");
}

TEST_F(faults, a_directory_named_as_the_file_ends_start_up_with_the_system_error) {
    std::filesystem::create_directory(folder.path() / "listing");
    EXPECT_EQ(run(folder.path() / "listing"), 1);
    EXPECT_TRUE(told_system_error(window, EISDIR));
    EXPECT_EQ(window.title(), text_mode_title());
    EXPECT_EQ(window.text("ED_FORM"), "");
}

// A file given at start that is no regular file, or one larger than the window takes, ends
// start-up with the fatal-error notice at the line that reads it, at once: nothing waits for a
// writer that never comes, and nothing reads without end.
struct refused_start_file {
    const char* name;
    int error;
};

void PrintTo(const refused_start_file& example, std::ostream* out) {
    *out << example.name;
}

class refused_start_files : public faults,
                            public ::testing::WithParamInterface<refused_start_file> {
  protected:
    // The file of the example, made in the child process that runs the program.
    std::filesystem::path make_file() {
        const std::string_view name = GetParam().name;
        if (name == "fifo_without_a_writer") {
            std::filesystem::path fifo = folder.path() / "listing.txt";
            ::mkfifo(fifo.c_str(), 0600);
            return fifo;
        }
        if (name == "endless_device") return "/dev/zero";
        if (name == "standard_input_from_a_pipe") {
            // The writing end stays open: a read would wait for ever.
            int ends[2];
            if (::pipe(ends) == 0) ::dup2(ends[0], 0);
            return "/dev/stdin";
        }
        // One byte more than the Linux program takes, with no block of it on the disk.
        std::filesystem::path large = folder.path() / "listing.txt";
        write_file(large, "");
        ::truncate(large.c_str(), static_cast<off_t>(platform::posix::largest_file_bytes + 1));
        return large;
    }
};

TEST_P(refused_start_files, end_start_up_at_once_with_the_notice) {
    EXPECT_EQ(in_child(
                  [&] {
                      std::ostringstream complaint;
                      if (const int status = run(make_file()); status != 1)
                          complaint << "status " << status << "\n";
                      if (!told_system_error(window, GetParam().error)) {
                          complaint << told_system_error(window, GetParam().error).message();
                      } else if (read_fatal_error(window.notices[0].text)->line != 23) {
                          complaint << "line " << read_fatal_error(window.notices[0].text)->line;
                      }
                      if (window.text("ED_FORM") != "") complaint << "text in ED_FORM\n";
                      return complaint.str();
                  },
                  10),
              "");
}

INSTANTIATE_TEST_SUITE_P(faults, refused_start_files,
                         ::testing::Values(refused_start_file{"fifo_without_a_writer", EINVAL},
                                           refused_start_file{"endless_device", EINVAL},
                                           refused_start_file{"standard_input_from_a_pipe", EINVAL},
                                           refused_start_file{"larger_than_the_window_takes",
                                                              EFBIG}),
                         [](const auto& example) { return std::string(example.param.name); });

// Everything in the folder as it is: each entry's type, permissions, owner and bytes, and a
// link's target.
std::map<std::string, std::string> byte_for_byte(const std::filesystem::path& where) {
    std::map<std::string, std::string> state = folder_state(where);
    for (const auto& entry : std::filesystem::directory_iterator(where)) {
        if (entry.is_symlink())
            state[entry.path().filename()] +=
                " -> " + std::filesystem::read_symlink(entry.path()).native();
        if (entry.is_directory() && !entry.is_symlink()) {
            for (const auto& [name, content] : folder_state(entry.path())) {
                state[entry.path().filename().native() + "/" + name] = content;
            }
        }
    }
    return state;
}

// Files of the names that temporary files of earlier versions had, and of the kind this version
// would give one, are the seller's own: no Confirm removes or changes any of them, nor a link or a
// folder of such a name. A run killed while it wrote leaves nothing to clear away.
TEST_F(faults, confirm_leaves_every_file_it_did_not_make_as_it_was) {
    const std::vector<std::string> earlier_kinds = {
        ".bdl_text.txt.ABC123", ".bdl_html.txt.ABCDEF",
        ".bdl_html.txt.old123", ".bdl_text.txt.backup",
        ".bdl_probe.Xy12Zw",    "bdlCAFE.tmp",
        "bdl2024.tmp",          "BDL1.TMP",
        "bdl_probe_1_0.tmp",    ".bidloom-0123456789abcdef"};
    for (const std::string& name : earlier_kinds) write_file(name, "the seller's own " + name);
    ASSERT_EQ(::chmod((folder.path() / ".bdl_text.txt.ABC123").c_str(), 0600), 0);
    write_file("notes.txt", "what the link names");
    std::filesystem::create_symlink("notes.txt", folder.path() / ".bdl_text.txt.L1nk00");
    std::filesystem::create_directory(folder.path() / ".bdl_html.txt.Fold3r");
    write_file(folder.path() / ".bdl_html.txt.Fold3r" / "inside", "kept");
    const auto before = byte_for_byte(folder.path());
    // A run killed while it wrote both files.
    const pid_t killed = ::fork();
    if (killed == 0) {
        auto text = platform::posix::stage_file(folder.path() / "bdl_text.txt", "half");
        auto html = platform::posix::stage_file(folder.path() / "bdl_html.txt", "of it");
        ::raise(SIGKILL);
    }
    int status = 0;
    ::waitpid(killed, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(byte_for_byte(folder.path()), before);
    window.seller.type("abc");
    window.seller.press("BT_1");
    window.seller.press("BT_1");
    window.answers.push_back(answer::no);
    window.seller.press("BT_1");
    window.answers.push_back(answer::yes);

    EXPECT_EQ(run(), 0);

    EXPECT_TRUE(window.notices.empty());
    EXPECT_EQ(window.questions.size(), 2u);
    auto after = byte_for_byte(folder.path());
    EXPECT_EQ(after.erase("bdl_text.txt"), 1u);
    EXPECT_EQ(after.erase("bdl_html.txt"), 1u);
    EXPECT_EQ(after, before);
    EXPECT_EQ(file("bdl_text.txt"), "abc");
    EXPECT_EQ(file("bdl_html.txt"), "abc<BR>\r\n");
}

// bdl_text.txt and bdl_html.txt as links into other folders stay links; the files they name get
// the new pair, and nothing else appears anywhere.
TEST_F(faults, confirm_writes_through_links_and_keeps_them) {
    const std::filesystem::path shop = folder.path() / "shop";
    std::filesystem::create_directory(shop);
    write_file(shop / "listing.txt", "earlier text");
    write_file(shop / "listing.html", "earlier html");
    std::filesystem::create_symlink("shop/listing.txt", folder.path() / "bdl_text.txt");
    std::filesystem::create_symlink(shop / "listing.html", folder.path() / "bdl_html.txt");
    window.seller.type(sjis(u"＃新品＃"));
    window.seller.press("BT_1");
    window.seller.click("T_CNVGO");
    window.seller.press("BT_1");
    window.answers.push_back(answer::yes);

    EXPECT_EQ(run(), 0);

    EXPECT_TRUE(window.notices.empty());
    EXPECT_EQ(std::filesystem::read_symlink(folder.path() / "bdl_text.txt"), "shop/listing.txt");
    EXPECT_EQ(std::filesystem::read_symlink(folder.path() / "bdl_html.txt"), shop / "listing.html");
    EXPECT_EQ(file(shop / "listing.txt"), sjis(u"＃新品＃"));
    EXPECT_EQ(file(shop / "listing.html"), sjis(u"<B>新品</B><BR>\r\n"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(shop)) ++entries;
    EXPECT_EQ(entries, 2u);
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
