// The texts of the fatal-error notice and the stop notice, to the byte.

#include <gtest/gtest.h>

#include "form/notices.hpp"
#include "platform/codepage/codepage.hpp"
#include "tests/program/program_fixture.hpp"

namespace bidloom::form {
namespace {

using testing::sjis;

TEST(fatal_error_notice, names_the_unit_the_line_and_the_error) {
    // An empty system message leaves nothing after the bracket; a message that is given goes below
    // on its own line, after a bare LF although the notice opens with CR LF.
    EXPECT_EQ(fatal_error_text(42, 2, ""), "\r\n" + sjis(u"Bidloom [42行]:エラー[2]"));
    EXPECT_EQ(fatal_error_text(7, 13, "Permission denied"),
              "\r\n" + sjis(u"Bidloom [7行]:エラー[13]") + "\nPermission denied");
}

TEST(stop_notice, says_stopped_and_asks_for_a_key) {
    EXPECT_EQ(stop_text(61), "\r\n" + sjis(u"中断しました Bidloom[61行] ") + "\r\n" +
                                 sjis(u"任意のキーを押してください"));
}

TEST(notice_caption, is_the_base_name_of_the_program_file_and_exe) {
    const auto caption = [](const std::filesystem::path& own_file) {
        // Only the stem goes in, so notice_caption adds the upper-case .EXE whatever the file's
        // own extension looks like.
        return notice_caption(platform::path_to_cp932(own_file.stem()));
    };
    EXPECT_EQ(caption(std::filesystem::path("folder") / "bidloom.exe"), "bidloom.EXE");
    EXPECT_EQ(caption(std::filesystem::path(u"\u51FA\u54C1.exe")), sjis(u"出品.EXE"));
    // An empty path has an empty stem, which leaves the extension alone.
    EXPECT_EQ(caption({}), ".EXE");
}

}  // namespace
}  // namespace bidloom::form
