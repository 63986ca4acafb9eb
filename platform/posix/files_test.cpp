/*
 * Exercises the POSIX file functions on real files: reading, replacing one file or a staged pair,
 * probing whether a folder takes new files, and choosing the program's folders. Tests on the
 * fixture work in a folder of their own and compare contents, modes, inodes and complete lists of
 * names, so that a leftover temporary file shows. The replacement tests run once for each way of
 * replacing, selected through ways_to_try() before the test's body. A pair goes through stage_file
 * twice, then replace_pair, then the end of the staged objects; only after that are the names
 * checked.
 */
#include "platform/posix/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "platform/failure.hpp"

namespace bidloom::platform::posix {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder under the system's temporary one. The process number and the
// test's name in its path keep runs at the same time apart.
class files_test : public ::testing::Test {
  protected:
    void SetUp() override {
        // A parameterised test's name holds a "/", which would make the folder a second level
        // that the end of the test leaves behind.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        folder_ = fs::temp_directory_path() /
                  ("bidloom-files-" + std::to_string(::getpid()) + "-" + name);
        // Process numbers come round again, so a killed run may have left a folder of this very
        // name; its files would upset the lists of names.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        // A folder left at 0555 would not let its owner delete what is in it, so the owner's
        // rights come back before the removal. The iterator enters a folder only after the loop's
        // body has seen it, hence with the rights already restored. A dangling link only sets the
        // ignored error.
        for (const auto& entry : fs::recursive_directory_iterator(folder_, ignored)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(folder_, ignored);
    }

    // The name may hold a subfolder, as "elsewhere/listing.txt" does; nothing is created.
    fs::path at(const char* name) const { return folder_ / name; }

    // Truncates a file that exists and writes into it, so its inode and mode stay. The temporary
    // stream closes at the end of the statement, which puts the bytes in the file before the
    // caller goes on.
    static void write(const fs::path& file, std::string_view bytes) {
        std::ofstream(file, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Gives "" for a missing file as well as for an empty one, so a test that needs the difference
    // must ask for the file's existence too.
    static std::string content(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        // Through the stream's buffer, not byte by byte: the large files' tests read a hundred
        // mebibytes, which an unoptimised byte loop takes tens of seconds for.
        std::ostringstream content;
        content << in.rdbuf();
        return std::move(content).str();
    }
    std::vector<std::string> names() const { return names_in("."); }
    // Lists hidden names too, so a temporary file shows whatever it is called. Sorted because a
    // directory is read in no fixed order; expected lists must be sorted likewise.
    std::vector<std::string> names_in(const char* subfolder) const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_ / subfolder))
            found.push_back(entry.path().filename());
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path folder_;
};

TEST_F(files_test, reads_every_byte_including_nul_and_end_of_file_mark) {
    // The length is given because the NUL would otherwise end the literal after "a".
    const std::string bytes("a\0b\r\n\x83\x5C\n\x1A", 9);
    write(at("in.txt"), bytes);
    EXPECT_EQ(read_file(at("in.txt")), bytes);

    write(at("empty.txt"), "");
    EXPECT_EQ(read_file(at("empty.txt")), "");

    // Big enough that a reader which stops after a first small block fails; the NUL at index
    // 123456 would cut a C string there.
    std::string large(300000, 'x');
    large[123456] = '\0';
    write(at("large.txt"), large);
    EXPECT_EQ(read_file(at("large.txt")), large);
}

TEST_F(files_test, reading_reports_the_system_error_with_its_text) {
    try {
        read_file(at("missing.txt"));
        // FAIL records the failure and returns from the test; it throws nothing that the handler
        // below could take for the expected error.
        FAIL() << "a missing file was read";
    } catch (const failure& error) {
        EXPECT_EQ(error.error_number, ENOENT);
        EXPECT_EQ(error.explanation, "No such file or directory");  // the C locale's text
    }
    try {
        // Linux lets a folder be opened for reading and refuses the read itself, so the error
        // arises later than for the missing file.
        read_file(folder_);
        FAIL() << "a folder was read as a file";
    } catch (const failure& error) {
        EXPECT_EQ(error.error_number, EISDIR);
    }
}

// The replacement on every way that a file system allows it: anonymous files and the exchange of
// two names (ext4, tmpfs, btrfs, xfs), and named files with a hard link or the old file moved aside
// where the file system has none of these.
struct ways_example {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores, as GoogleTest demands.
    const char* name;
    // In the order of the rows below: anonymous files, the exchange of two names, hard links.
    file_system_ways ways;
};

// Runs each of its tests under one row of ways. The choice is made after the folder is ready and
// before the test's body.
class replacing : public files_test, public ::testing::WithParamInterface<ways_example> {
  protected:
    void SetUp() override {
        files_test::SetUp();
        ways_to_try() = GetParam().ways;
    }
    void TearDown() override {
        // The choice outlives the test object, so without this reset it would carry over into the
        // plain files_test cases, which make no choice of their own.
        ways_to_try() = {};
        files_test::TearDown();
    }
};

// Each test of the fixture runs four times, under names such as
// "a_replaced_file_keeps_its_permissions/named_files_moved_aside"; that is the "/" which SetUp
// turns into "-". The rows go from all ways available down to none, the last being the fallback.
INSTANTIATE_TEST_SUITE_P(
    ways, replacing,
    ::testing::Values(ways_example{"anonymous_files_exchanged", {true, true, true}},
                      ways_example{"anonymous_files_and_a_hard_link", {true, false, true}},
                      ways_example{"named_files_and_a_hard_link", {false, false, true}},
                      ways_example{"named_files_moved_aside", {false, false, false}}),
    [](const auto& example) { return std::string(example.param.name); });

// Takes one name through three states: no file yet, 5000 old bytes replaced by two, and two bytes
// replaced by none. Old bytes left behind the new ones would show in the second.
TEST_P(replacing, replacing_leaves_exactly_the_new_bytes_and_no_temporary_file) {
    const fs::path file = at("bdl_html.txt");
    replace_file(file, "abc<BR>\r\n");
    EXPECT_EQ(content(file), "abc<BR>\r\n");

    write(file, std::string(5000, 'o'));  // a longer file from an earlier run
    replace_file(file, "\x83\x5C");
    EXPECT_EQ(content(file), "\x83\x5C");

    replace_file(file, "");
    // Empty content must leave an empty file, not a missing one, which content() could not tell
    // apart.
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0u);

    EXPECT_EQ(names(), std::vector<std::string>{"bdl_html.txt"});
}

TEST_P(replacing, a_new_file_gets_the_mode_of_a_newly_created_one) {
    const fs::path file = at("out.txt");
    // With the mask 022 a new file's usual 0666 becomes 0644. The mask belongs to the whole
    // process, so it is put back before anything is checked.
    const mode_t mask = ::umask(022);
    replace_file(file, "x");
    ::umask(mask);
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
}

// A private file stays private, whatever the umask would give a new one.
TEST_P(replacing, a_replaced_file_keeps_its_permissions) {
    // With no mask a new file would get 0666, which is none of the modes below, so a replacement
    // that forgot the old mode is noticed in every round.
    const mode_t mask = ::umask(0);
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0664}, mode_t{02664}}) {
        const fs::path file = at("kept.txt");
        replace_file(file, "old");
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        replace_file(file, "new");
        struct stat status {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        // Compares with 07777 rather than 0777 so that the set-group-ID bit of 02664 counts as
        // well.
        EXPECT_EQ(status.st_mode & 07777, mode) << std::oct << mode;
        // The next round starts again from a name without a file.
        fs::remove(file);
    }
    ::umask(mask);
}

// The access list of a file that its owner shares with one more user (setfacl -m u:1000:rw), as
// the system keeps it: version 2, then tag, permissions and user of each entry.
std::string shared_access_list() {
    // Two 16-bit fields and one of 32 bits make 8 bytes without padding, so an entry's memory is
    // its stored form on a little-endian machine. The whole list is 4 + 5 * 8 = 44 bytes.
    struct entry {
        std::uint16_t tag;
        std::uint16_t permissions;
        std::uint32_t id;
    };
    // The id of entries that name no particular user.
    constexpr std::uint32_t none = 0xFFFFFFFF;
    // Owner, named user, owning group, mask and others, in the order the system requires; 6 is
    // read and write, 4 is read. Where there is a mask, the mode's group digit shows it, so this
    // list reads as 0664 although the group itself has only 4.
    const entry entries[] = {
        {0x01, 6, none}, {0x02, 6, 1000}, {0x04, 4, none}, {0x10, 6, none}, {0x20, 4, none}};
    std::string list("\x02\0\0\0", 4);
    for (const entry& each : entries)
        list.append(reinterpret_cast<const char*>(&each), sizeof each);
    return list;
}

// Answers "(none)" for any error, so a lost attribute shows as a readable difference. A value over
// 256 bytes would count as an error too; the 44 bytes of the access list fit.
std::string attribute(const fs::path& file, const char* name) {
    std::string value(256, '\0');
    const ssize_t size = ::getxattr(file.c_str(), name, value.data(), value.size());
    if (size < 0) return "(none)";
    value.resize(static_cast<std::size_t>(size));
    return value;
}

// The user that the access list names keeps the access, the user's own attributes stay, and a
// file that root replaces stays its owner's.
TEST_P(replacing, a_replaced_file_keeps_its_access_list_attributes_and_owner) {
    const fs::path file = at("bdl_text.txt");
    write(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
    const std::string list = shared_access_list();
    // Doubles as the probe for access lists: where the file system has none, the test is skipped,
    // not failed.
    if (::setxattr(file.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0) {
        GTEST_SKIP() << "no access lists on this file system: " << std::strerror(errno);
    }
    ASSERT_EQ(::setxattr(file.c_str(), "user.origin", "auction", 7, 0), 0);
    constexpr uid_t seller = 65534;
    // Only root can give a file to another user, so the owner is changed, and checked afterwards,
    // in a root run alone.
    const bool as_root = ::geteuid() == 0;
    if (as_root) {
        ASSERT_EQ(::chown(file.c_str(), seller, seller), 0);
    }

    replace_file(file, "new");

    EXPECT_EQ(content(file), "new");
    EXPECT_EQ(attribute(file, "system.posix_acl_access"), list);
    EXPECT_EQ(attribute(file, "user.origin"), "auction");
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // The group digit 6 comes from the list's mask; a list replaced by plain mode bits is caught
    // by the comparison of the attribute above.
    EXPECT_EQ(status.st_mode & 07777, 0664u);
    if (as_root) {
        EXPECT_EQ(status.st_uid, seller);
        EXPECT_EQ(status.st_gid, seller);
    }
    EXPECT_EQ(names(), std::vector<std::string>{"bdl_text.txt"});
}

// A rename asks for write permission on the folder, not on the file, so the refusal has to come
// from a look at the file itself. Root gets no exception here, though the system would let root
// write to a 0444 file.
TEST_P(replacing, a_read_only_file_stays_and_the_refusal_is_reported) {
    const fs::path file = at("bdl_text.txt");
    write(file, "old");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    try {
        replace_file(file, "new");
        FAIL() << "a read-only file was replaced";
    } catch (const failure& error) {
        EXPECT_EQ(error.error_number, EACCES);
        EXPECT_EQ(error.explanation, "Permission denied");
    }
    EXPECT_EQ(content(file), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"bdl_text.txt"});
}

// A FIFO, a device or a link to one (bdl_text.txt -> /dev/null) takes no content in place of its
// own: renamed over, it would be gone, for root /dev/null for every program. It is refused and
// stays as it was.
TEST_P(replacing, a_fifo_a_device_or_a_link_to_one_is_refused_and_stays) {
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0644), 0);
    // A relative link is resolved from the folder that holds it, so this one reaches the FIFO
    // beside it.
    fs::create_symlink("pipe", at("bdl_html.txt"));
    ASSERT_EQ(::mkfifo(at("bdl_text.txt").c_str(), 0644), 0);
    std::vector<std::string> expected{"bdl_html.txt", "bdl_text.txt", "pipe"};
    std::vector<const char*> refused{"bdl_text.txt", "bdl_html.txt"};
    // Only root makes devices: a second /dev/null, and a link to it.
    if (::geteuid() == 0) {
        // A device node of the test's own: if a replacement went through by mistake, the system's
        // /dev/null would not be the one lost.
        ASSERT_EQ(::mknod(at("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
        fs::create_symlink(at("null"), at("linked.txt"));
        expected = {"bdl_html.txt", "bdl_text.txt", "linked.txt", "null", "pipe"};
        refused.push_back("linked.txt");
        refused.push_back("null");
    }
    for (const char* name : refused) {
        try {
            replace_file(at(name), "new");
            // Unlike FAIL, this does not return, so the remaining names are still tried.
            ADD_FAILURE() << name << " was replaced";
        } catch (const failure& error) {
            EXPECT_EQ(error.error_number, EINVAL) << name;
        }
    }
    // The type is checked instead of the content, because opening a FIFO for reading waits until
    // something opens it for writing.
    EXPECT_EQ(fs::status(at("bdl_text.txt")).type(), fs::file_type::fifo);
    EXPECT_EQ(fs::status(at("pipe")).type(), fs::file_type::fifo);
    EXPECT_EQ(fs::read_symlink(at("bdl_html.txt")), "pipe");
    if (::geteuid() == 0) {
        EXPECT_EQ(fs::status(at("null")).type(), fs::file_type::character);
    }
    EXPECT_EQ(names(), expected);
}

// Covers a target that cannot be replaced and a folder that is not there to hold a new file; the
// first must leave only the folder that was there before.
TEST_P(replacing, a_failed_replacement_removes_its_temporary_file) {
    fs::create_directory(at("bdl_text.txt"));  // the name is taken by a folder
    EXPECT_THROW(replace_file(at("bdl_text.txt"), "new"), failure);
    EXPECT_EQ(names(), std::vector<std::string>{"bdl_text.txt"});
    EXPECT_TRUE(fs::is_directory(at("bdl_text.txt")));

    try {
        replace_file(at("no-such-folder/bdl_text.txt"), "new");
        FAIL() << "a file was written into a missing folder";
    } catch (const failure& error) {
        EXPECT_EQ(error.error_number, ENOENT);
    }
}

// The second file of a pair that cannot take its place (its name taken by a folder once both were
// staged): the first file is the old one again, the very file with its permissions, or gone where
// there was none; no temporary file stays.
TEST_P(replacing, a_pair_whose_second_rename_fails_puts_the_first_file_back) {
    for (const bool first_existed : {true, false}) {
        SCOPED_TRACE(first_existed ? "an earlier text file" : "no earlier text file");
        const fs::path text = at("bdl_text.txt");
        const fs::path html = at("bdl_html.txt");
        struct stat before {};
        if (first_existed) {
            write(text, "earlier text");
            ASSERT_EQ(::chmod(text.c_str(), 0640), 0);
            ASSERT_EQ(::stat(text.c_str(), &before), 0);
        }
        {
            // The block ends the staged objects' lives before the folder is listed, so what their
            // destruction should clear away is gone by then.
            const auto first = stage_file(text, "new text");
            const auto second = stage_file(html, "new html");
            // Made only after both files are staged, so that staging succeeds and replace_pair is
            // the one to meet the folder. The subfolder keeps it from being empty.
            fs::create_directories(html / "kept");
            try {
                replace_pair(*first, *second);
                FAIL() << "the HTML file took a folder's place";
            } catch (const pair_failure& error) {
                EXPECT_TRUE(error.second);
                EXPECT_EQ(error.error_number, EISDIR);
                EXPECT_FALSE(error.explanation.empty());
            }
        }
        struct stat after {};
        if (first_existed) {
            EXPECT_EQ(content(text), "earlier text");
            ASSERT_EQ(::stat(text.c_str(), &after), 0);
            // A copy with the same bytes and mode would pass the other checks but have another
            // inode.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode & 0777, 0640u);
        } else {
            EXPECT_FALSE(fs::exists(text));
        }
        const std::vector<std::string> expected =
            first_existed ? std::vector<std::string>{"bdl_html.txt", "bdl_text.txt"}
                          : std::vector<std::string>{"bdl_html.txt"};
        EXPECT_EQ(names(), expected);
        // Frees both names for the second round, which needs to start without a text file.
        fs::remove_all(html);
        fs::remove(text);
    }
}

TEST_P(replacing, a_pair_replaces_both_files_and_leaves_nothing_else) {
    // Only the text file exists beforehand, so one pair covers a replaced file and a newly made
    // one.
    write(at("bdl_text.txt"), "earlier text");
    {
        const auto first = stage_file(at("bdl_text.txt"), "new text");
        const auto second = stage_file(at("bdl_html.txt"), "new html");
        // Staged, not yet in place.
        EXPECT_EQ(content(at("bdl_text.txt")), "earlier text");
        EXPECT_FALSE(fs::exists(at("bdl_html.txt")));
        replace_pair(*first, *second);
    }
    EXPECT_EQ(content(at("bdl_text.txt")), "new text");
    EXPECT_EQ(content(at("bdl_html.txt")), "new html");
    EXPECT_EQ(names(), (std::vector<std::string>{"bdl_html.txt", "bdl_text.txt"}));
}

// A file that is a symbolic link stays one: the file at the end of its chain takes the new
// content, in its own folder and with its permissions, and every link is as it was.
TEST_P(replacing, a_linked_file_stays_a_link_and_the_file_it_names_takes_the_content) {
    fs::create_directories(at("elsewhere"));
    fs::create_directories(at("other"));
    write(at("elsewhere/listing.txt"), "earlier text");
    ASSERT_EQ(::chmod(at("elsewhere/listing.txt").c_str(), 0640), 0);
    write(at("other/page.html"), "earlier html");
    fs::create_symlink("elsewhere/listing.txt", at("bdl_text.txt"));
    // An absolute link to a second, relative one: the HTML file is two links away, the text file
    // one.
    fs::create_symlink(at("chain.html"), at("bdl_html.txt"));
    fs::create_symlink("other/page.html", at("chain.html"));
    {
        const auto first = stage_file(at("bdl_text.txt"), "new text");
        const auto second = stage_file(at("bdl_html.txt"), "new html");
        replace_pair(*first, *second);
    }
    EXPECT_EQ(fs::read_symlink(at("bdl_text.txt")), "elsewhere/listing.txt");
    EXPECT_EQ(fs::read_symlink(at("bdl_html.txt")), at("chain.html"));
    EXPECT_EQ(fs::read_symlink(at("chain.html")), "other/page.html");
    EXPECT_EQ(content(at("elsewhere/listing.txt")), "new text");
    EXPECT_EQ(content(at("other/page.html")), "new html");
    struct stat status {};
    ASSERT_EQ(::stat(at("elsewhere/listing.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(names(), (std::vector<std::string>{"bdl_html.txt", "bdl_text.txt", "chain.html",
                                                 "elsewhere", "other"}));
    // The targets' folders are listed as well, since a temporary file could be left beside a
    // target instead of beside its link.
    EXPECT_EQ(names_in("elsewhere"), std::vector<std::string>{"listing.txt"});
    EXPECT_EQ(names_in("other"), std::vector<std::string>{"page.html"});
}

// Both names reaching one file (bdl_html.txt a link to bdl_text.txt, by any name of the folder)
// cannot hold the pair: it is refused as the second file's, before either is replaced, and the
// file and the link stay as they were.
TEST_P(replacing, a_pair_whose_names_reach_one_file_is_refused_and_both_stay) {
    fs::create_directories(at("shop"));
    fs::create_symlink("shop", at("linked-shop"));
    write(at("shop/listing.txt"), "earlier text");
    fs::create_symlink("shop/listing.txt", at("bdl_text.txt"));
    // Leads to shop/listing.txt through a linked folder and a "." step. The two paths differ as
    // text, so comparing them unresolved would miss that they are one file.
    fs::create_symlink("linked-shop/./listing.txt", at("bdl_html.txt"));
    {
        // Each name can be staged by itself; the clash is expected only when replace_pair sees
        // both.
        const auto first = stage_file(at("bdl_text.txt"), "new text");
        const auto second = stage_file(at("bdl_html.txt"), "new html");
        try {
            replace_pair(*first, *second);
            FAIL() << "one file took both contents";
        } catch (const pair_failure& error) {
            EXPECT_TRUE(error.second);
            EXPECT_EQ(error.error_number, EBUSY);
        }
    }
    EXPECT_EQ(content(at("shop/listing.txt")), "earlier text");
    EXPECT_EQ(fs::read_symlink(at("bdl_html.txt")), "linked-shop/./listing.txt");
    EXPECT_EQ(names_in("shop"), std::vector<std::string>{"listing.txt"});
    EXPECT_EQ(names(),
              (std::vector<std::string>{"bdl_html.txt", "bdl_text.txt", "linked-shop", "shop"}));
}

// The first file is replaced through its link and the second then meets a folder, so the way back
// must lead to the link's target. The inode shows that the old file itself returned, and the link
// must still be a link.
TEST_P(replacing, a_failed_pair_puts_back_the_file_that_the_first_link_names) {
    fs::create_directories(at("elsewhere"));
    write(at("elsewhere/listing.txt"), "earlier text");
    struct stat before {};
    ASSERT_EQ(::stat(at("elsewhere/listing.txt").c_str(), &before), 0);
    fs::create_symlink("elsewhere/listing.txt", at("bdl_text.txt"));
    {
        const auto first = stage_file(at("bdl_text.txt"), "new text");
        const auto second = stage_file(at("bdl_html.txt"), "new html");
        fs::create_directories(at("bdl_html.txt/kept"));
        EXPECT_THROW(replace_pair(*first, *second), pair_failure);
    }
    EXPECT_EQ(fs::read_symlink(at("bdl_text.txt")), "elsewhere/listing.txt");
    EXPECT_EQ(content(at("elsewhere/listing.txt")), "earlier text");
    struct stat after {};
    ASSERT_EQ(::stat(at("elsewhere/listing.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(names_in("elsewhere"), std::vector<std::string>{"listing.txt"});
    EXPECT_EQ(names(), (std::vector<std::string>{"bdl_html.txt", "bdl_text.txt", "elsewhere"}));
}

TEST_P(replacing, a_dangling_link_gets_its_file_made_and_a_loop_of_links_is_refused) {
    // The target does not exist yet; it is to be made under the name in the link, with the link
    // left in place.
    fs::create_symlink("made.txt", at("bdl_text.txt"));
    replace_file(at("bdl_text.txt"), "new");
    EXPECT_EQ(fs::read_symlink(at("bdl_text.txt")), "made.txt");
    EXPECT_EQ(content(at("made.txt")), "new");

    // Each link names the other, so following them never reaches a file.
    fs::create_symlink("loop.b", at("loop.a"));
    fs::create_symlink("loop.a", at("loop.b"));
    try {
        replace_file(at("loop.a"), "x");
        FAIL() << "a loop of links was written through";
    } catch (const failure& error) {
        EXPECT_EQ(error.error_number, ELOOP);
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"bdl_text.txt", "loop.a", "loop.b", "made.txt"}));
}

// A run killed while the new contents wait for their places leaves nothing that anyone would
// have to remove: they are anonymous files, gone with the process.
TEST_F(files_test, a_run_killed_while_it_writes_leaves_nothing_in_the_folder) {
    write(at("bdl_text.txt"), "earlier text");
    // SIGKILL cannot be caught, so no destructor or exit handler runs in the child and whatever is
    // cleaned up is the kernel's doing.
    const pid_t killed = ::fork();
    if (killed == 0) {
        auto first = stage_file(at("bdl_text.txt"), "new text");
        auto second = stage_file(at("bdl_html.txt"), std::string(1 << 20, 'h'));
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    // Makes sure that the child died by a signal; one that ended early by itself would prove
    // nothing about the folder.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(names(), std::vector<std::string>{"bdl_text.txt"});
    EXPECT_EQ(content(at("bdl_text.txt")), "earlier text");
}

TEST_P(replacing, finding_out_whether_files_may_be_made_leaves_nothing) {
    // Appending "" gives the path a closing "/", the form in which these tests pass folders.
    EXPECT_TRUE(may_create_files_in((folder_ / "").native()));
    EXPECT_TRUE(names().empty());
}

// The same check with the ways left at their default instead of chosen by a row.
TEST_F(files_test, a_file_can_be_made_in_a_writable_folder_and_the_attempt_leaves_nothing) {
    EXPECT_TRUE(may_create_files_in((folder_ / "").native()));
    EXPECT_TRUE(names().empty());
}

TEST_F(files_test, a_folder_that_refuses_new_files_is_told_and_the_data_folder_is_made_private) {
    constexpr uid_t nobody = 65534;
    const fs::path program = at("program");
    const fs::path home = at("home");
    fs::create_directories(program);
    fs::create_directories(home);
    // Permission bits do not hold root back, so a root run gives both folders to an ordinary user,
    // whom the child process then becomes.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(program.c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chown(home.c_str(), nobody, nobody), 0);
    }
    ASSERT_EQ(::chmod(program.c_str(), 0555), 0);
    // The block runs in a child process, so giving up root does not affect later tests. The group
    // goes first, as setgid would be refused after setuid. Exit codes name the failed step: 2
    // giving up root, 3 the read-only folder reported as writable, 4 the data folder missing or
    // not 0700, 5 the same for .local, 6 something left in the program's folder.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) _exit(2);
            if (may_create_files_in((program / "").native())) _exit(3);
            const fs::path data = home / ".local/share/bidloom/";
            make_folder(data);
            struct stat status {};
            if (::stat(data.c_str(), &status) != 0 || (status.st_mode & 0777) != 0700) _exit(4);
            if (::stat((home / ".local").c_str(), &status) != 0 || (status.st_mode & 0777) != 0700)
                _exit(5);
            // Already there: nothing to do.
            make_folder(data);
            if (!fs::is_empty(program)) _exit(6);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The answer false is kept for a folder that refuses new files; a missing folder must throw, or it
// would be mistaken for one.
TEST_F(files_test, other_failures_to_make_a_file_are_reported_as_they_are) {
    try {
        may_create_files_in(at("no-such-folder/").native());
        FAIL() << "a missing folder was taken for one that refuses files";
    } catch (const failure& error) {
        EXPECT_EQ(error.error_number, ENOENT);
    }
    EXPECT_TRUE(names().empty());
}

TEST(installed_copy, is_a_program_in_a_folder_of_the_systems_programs) {
    struct example {
        const char* folder;
        bool installed;
    };
    // Spelling does not matter: a missing last "/" or a "." step gives the same answer. Folders
    // below lib and libexec count, while one below /usr/bin does not, and a relative path is not
    // installed whatever it names.
    const example examples[] = {
        {"/usr/bin/", true},
        {"/usr/bin", true},
        {"/usr/./bin/", true},
        {"/usr/local/bin/", true},
        {"/usr/sbin/", true},
        {"/usr/games/", true},
        {"/bin/", true},
        {"/sbin/", true},
        {"/usr/lib/bidloom/", true},
        {"/usr/libexec/bidloom/bin/", true},
        {"/usr/local/lib/bidloom/", true},
        // A build folder, a copy of one's own, an unpacked package, relative names.
        {"/usr/bin/tools/", false},
        {"/usr/src/bidloom/build/linux/", false},
        {"/home/seller/bin/", false},
        {"/root/bin/", false},
        {"/tmp/scratch/root/usr/bin/", false},
        {"/opt/bidloom/", false},
        {"/usr/", false},
        {"usr/bin/", false},
        {"", false},
    };
    for (const example& each : examples) {
        EXPECT_EQ(is_installed_copy(each.folder), each.installed) << each.folder;
    }
}

// Sets an environment variable (or unsets it, for nothing) for one test.
class environment_setting {
  public:
    environment_setting(const char* name, std::optional<std::string> value) : name_(name) {
        // Copied into a string, because the pointer from getenv may no longer hold after setenv.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    // A variable that was unset is unset again, not left empty.
    ~environment_setting() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // A copy would restore the variable a second time, possibly over a newer setting.
    environment_setting(const environment_setting&) = delete;
    environment_setting& operator=(const environment_setting&) = delete;

  private:
    // Not copied, so the name must outlive the object, as a literal does.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(user_data_folder, follows_xdg_data_home_where_it_is_absolute_and_the_home_otherwise) {
    struct example {
        std::optional<std::string> data_home;
        std::string expected;
    };
    const example examples[] = {
        {"/srv/seller/data", "/srv/seller/data/bidloom/"},
        {std::nullopt, "/home/seller/.local/share/bidloom/"},
        {"", "/home/seller/.local/share/bidloom/"},
        {"relative/data", "/home/seller/.local/share/bidloom/"},
    };
    // Lives through the whole loop, while XDG_DATA_HOME is set and restored in each round. An
    // empty or relative value counts as unset, as the XDG specification has it.
    const environment_setting home("HOME", "/home/seller");
    for (const example& each : examples) {
        const environment_setting data_home("XDG_DATA_HOME", each.data_home);
        EXPECT_EQ(user_data_folder().native(), each.expected) << each.data_home.value_or("unset");
    }
}

}  // namespace
}  // namespace bidloom::platform::posix
