/*
 * Turns readable text into the bytes the window and the files hold, takes fatal-error notices
 * apart again, and runs the whole program against a window and services kept in memory. The
 * constructor places the program's own file in the test's temporary folder, so the folder worked
 * out from that path is the one that file() and write_file() start from. run() uses the fixture's
 * window and app_run() a window of the caller's, but both share `system`: a fault, date or path
 * set there stays in force for later runs in the same test until it is changed.
 */
#include "tests/program/program_fixture.hpp"

#include <fstream>
#include <sstream>

#include "app/run.hpp"
#include "platform/codepage/codepage.hpp"
#include "text/testing/cp932.hpp"

namespace bidloom::testing {

std::string sjis(std::u16string_view text) {
    std::size_t bad = 0;
    if (auto bytes = platform::utf16_to_cp932_exact(text, &bad)) return *bytes;
    // This failure is not fatal: the test goes on with an empty string, so later comparisons may
    // fail as well.
    ADD_FAILURE() << "code page 932 holds no character at index " << bad;
    return {};
}

std::string lines(std::string_view text) {
    std::string bytes;
    for (char c : text) {
        // A "\r\n" already in the text would come out as "\r\r\n", so callers pass bare "\n".
        // Going byte by byte works for code page 932 too, because 0A is never the second byte of a
        // character there.
        if (c == '\n') {
            bytes += "\r\n";
        } else {
            bytes += c;
        }
    }
    return bytes;
}

namespace {

// The decimal number at the front of `text`, taken off it.
std::optional<unsigned> take_number(std::string_view& text) {
    std::size_t digits = 0;
    unsigned number = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        number = number * 10 + static_cast<unsigned>(text[digits] - '0');
        ++digits;
    }
    // Without a digit in front, `text` is left untouched.
    if (digits == 0) return std::nullopt;
    text.remove_prefix(digits);
    return number;
}

bool take(std::string_view& text, std::string_view expected) {
    if (!text.starts_with(expected)) return false;
    text.remove_prefix(expected.size());
    return true;
}

}  // namespace

std::optional<fatal_error_parts> read_fatal_error(std::string_view text) {
    if (!take(text, "\r\nBidloom [")) return std::nullopt;
    const auto line = take_number(text);
    if (!line || !take(text, sjis(u"行]:エラー["))) return std::nullopt;
    const auto number = take_number(text);
    if (!number || !take(text, "]")) return std::nullopt;
    // A notice may end right after the number's bracket; a line feed with nothing behind it is
    // refused below.
    if (text.empty()) return fatal_error_parts{*line, static_cast<int>(*number), {}};
    if (!take(text, "\n") || text.empty()) return std::nullopt;
    return fatal_error_parts{*line, static_cast<int>(*number), std::string(text)};
}

::testing::AssertionResult told_system_error(const memory_window& window, int number) {
    if (window.notices.size() != 1) {
        return ::testing::AssertionFailure() << window.notices.size() << " notices";
    }
    const notice& shown = window.notices[0];
    const auto parts = read_fatal_error(shown.text);
    if (shown.kind != platform::notice_kind::fatal_error || shown.caption != "bidloom.EXE" ||
        !parts) {
        return ::testing::AssertionFailure() << "notice " << readable(shown.text);
    }
    // read_fatal_error accepts a notice without an explanation, but a system error has to bring
    // one. The line number is not compared here; tests that care read it themselves.
    if (parts->error_number != number || parts->explanation.empty()) {
        return ::testing::AssertionFailure()
               << "error " << parts->error_number << " " << readable(parts->explanation);
    }
    return ::testing::AssertionSuccess();
}

std::string text_mode_title() {
    return sjis(u"Lotwright(Light) Ver1.0 ［ＴＥＸＴモード］");
}
std::string html_mode_title() {
    return sjis(u"Lotwright(Light) Ver1.0 ［ＨＴＭＬモード］");
}

program_test::program_test() {
    system.own_file = folder.path() / "bidloom.exe";
}

int program_test::run(const std::filesystem::path& file_name) {
    return app::run(window, system, file_name.native());
}

int program_test::app_run(memory_window& other, const std::filesystem::path& file_name) {
    return app::run(other, system, file_name.native());
}

std::optional<std::string> program_test::file(const std::filesystem::path& name) const {
    // A full path as `name` replaces the folder when joined, so tests can also read files
    // elsewhere. Binary mode keeps CR LF as it is.
    std::ifstream input(folder.path() / name, std::ios::binary);
    if (!input) return std::nullopt;
    std::ostringstream bytes;
    // Inserting an empty file sets only the fail state of `bytes`; the result is still "",
    // distinct from the nothing of a missing file.
    bytes << input.rdbuf();
    return bytes.str();
}

void program_test::write_file(const std::filesystem::path& name, std::string_view bytes) const {
    std::ofstream output(folder.path() / name, std::ios::binary);
    output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace bidloom::testing
