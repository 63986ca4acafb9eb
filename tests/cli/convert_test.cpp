// bidloom-convert run as a separate process, through the shell, with files for its streams. Under
// Wine this program and the converter both run as Windows programs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "bidloom_version.h"
#include "text/testing/cp932.hpp"

namespace {

using bidloom::testing::cp932;
using bidloom::testing::readable;

struct run_result {
    int status = -1;
    std::string out;
    std::string err;
};

std::string native_path(std::string path) {
#ifdef _WIN32
    // The build gives Unix paths; Wine's drive Z: is the Unix root.
    if (path.starts_with("/")) path = "Z:" + path;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
#endif
    return path;
}

std::string quoted(const std::string& path) {
    std::string out = "\"";
    out += native_path(path);
    out += '"';
    return out;
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Converter : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::path(BIDLOOM_SCRATCH) / test->name();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }

    std::string path(const char* name) const { return (dir_ / name).generic_string(); }

    // Runs the converter with `arguments` (already quoted where needed); `input` is its standard
    // input unless `stdin_from` names another file.
    run_result run(const std::string& arguments, std::string_view input = {}) {
        write_file(path("stdin"), input);
        std::string command = quoted(BIDLOOM_CONVERT) + " " + arguments + " <" +
                              quoted(path("stdin")) + " >" + quoted(path("stdout")) + " 2>" +
                              quoted(path("stderr"));
#ifdef _WIN32
        command = "\"" + command + "\"";  // cmd /c takes off the outer quotes
#endif
        run_result result;
        const int raw = std::system(command.c_str());
#ifdef _WIN32
        result.status = raw;
#else
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
        result.out = read_file(path("stdout"));
        result.err = read_file(path("stderr"));
        return result;
    }

    std::filesystem::path dir_;
};

TEST_F(Converter, HelpAndVersion) {
    const run_result help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: bidloom-convert [--breaks-only | --marks-only]"))
        << help.out;
    EXPECT_EQ(help.err, "");
    const run_result version = run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "bidloom-convert " BIDLOOM_VERSION "\n");
}

TEST_F(Converter, FileStandardInputAndDashGiveTheSameBytes) {
    const std::string listing = cp932("［赤本日限り］の特価です。⏎␊＋大特価⏎␊　＃美品＃");
    const std::string expected = cp932(
        "<FONT COLOR=\"#FF0000\">本日限り</FONT>の特価です。<BR>⏎␊<BIG>大特価</BIG><BR>⏎␊"
        "　<B>美品</B><BR>⏎␊");
    write_file(path("listing.txt"), listing);
    for (const std::string& arguments :
         {quoted(path("listing.txt")), std::string(), std::string("-")}) {
        const run_result result = run(arguments, listing);
        EXPECT_EQ(result.status, 0) << arguments << result.err;
        EXPECT_EQ(readable(result.out), readable(expected)) << arguments;
        EXPECT_EQ(result.err, "");
    }
}

// Odd input, byte for byte, through the default conversion and the two single steps.
TEST_F(Converter, OddInput) {
    struct odd_case {
        const char* arguments;
        std::string input;
        std::string output;
    };
    const odd_case cases[] = {
        {"", "", ""},
        {"--marks-only", "", ""},
        {"--breaks-only", "", ""},
        {"", cp932("a⏎b"), cp932("a⏎b<BR>⏎␊")},      // lone CR
        {"", cp932("a␊＋b"), cp932("a␊＋b<BR>⏎␊")},  // lone LF: no line start
        {"", cp932("⏎␊⏎␊"), cp932("<BR>⏎␊<BR>⏎␊")},
        {"", cp932("␀＃␀＃␚"), cp932("␀<B>␀</B>␚<BR>⏎␊")},  // NUL and 1A pass
        {"--breaks-only", cp932("␀␚⏎␊␚"), cp932("␀␚<BR>⏎␊␚<BR>⏎␊")},
        // A lead byte at the end of a line takes the "<" of its "<BR>": that line runs on.
        {"", cp932("［赤a\\x82⏎␊b⏎␊＋c"),
         cp932("<FONT COLOR=\"#FF0000\">a\\x82<BR>⏎␊b</FONT><BR>⏎␊<BIG>c</BIG><BR>⏎␊")},
        // ... and at the end of the text, a terminator is appended behind it.
        {"", cp932("＃a＃\\x82"), cp932("<B>a</B>\\x82<BR>⏎␊<BR>⏎␊")},
        {"--breaks-only", "\x82", "\x82<BR>\r\n"},
        {"--marks-only", "\x82", "\x82"},
        // "<BR>" in lower case ends no line.
        {"--marks-only", cp932("［赤a<br>⏎␊b］"),
         cp932("<FONT COLOR=\"#FF0000\">a<br>⏎␊b</FONT><BR>⏎␊")},
        // Text after the last terminator is converted, and gets no terminator.
        {"--marks-only", cp932("＃a＃<BR>⏎␊［青b"),
         cp932("<B>a</B><BR>⏎␊<FONT COLOR=\"#0000FF\">b</FONT>")},
        {"--marks-only", cp932("＃a＃<BR>⏎␊tail"), cp932("<B>a</B><BR>⏎␊tail")},
        // Nothing converts: the text stays as it is.
        {"--marks-only", cp932("＃＃<BR>⏎␊a］"), cp932("＃＃<BR>⏎␊a］")},
        {"", cp932("＝半額"), cp932("＝半額<BR>⏎␊")},
    };
    for (const auto& c : cases) {
        const run_result result = run(c.arguments, c.input);
        EXPECT_EQ(result.status, 0) << c.arguments << " " << readable(c.input) << "\n"
                                    << result.err;
        EXPECT_EQ(readable(result.out), readable(c.output))
            << c.arguments << " " << readable(c.input);
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(Converter, SixColourMarksInALineWriteOnlyTheError) {
    const std::string input = cp932("［赤1］［青2］⏎␊［赤1］［青2］［桃3］［緑4］［水5］［黄6］⏎␊");
    const run_result result = run("", input);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // The message is in the console's encoding: UTF-8 here, the console code page on Windows.
    EXPECT_TRUE(result.err.starts_with("bidloom-convert: line 2: ERROR! ")) << result.err;
#ifndef _WIN32
    EXPECT_EQ(result.err,
              "bidloom-convert: line 2: ERROR! "
              "\xEF\xBC\xBB\xE8\x89\xB2\xEF\xBD\x9E\xEF\xBC\xBD\xE3\x81\xAE\xE4\xBD\xBF\xE7\x94\xA8"
              "\xE3\x81\xAF\xEF\xBC\x91\xE8\xA1\x8C\xEF\xBC\x95\xE5\x80\x8B\xE3\x81\xBE\xE3\x81\xA7"
              "\xE3\x81\xA7\xE3\x81\x99\xE3\x80\x82\n");  // ［色～］の使用は１行５個までです。
#endif
    EXPECT_EQ(run("--breaks-only", input).status, 0);
}

TEST_F(Converter, Utf8InputAndOutput) {
    // ［赤本日限り］ CR LF ＋大特価 ～
    const std::string input =
        "\xEF\xBC\xBB\xE8\xB5\xA4\xE6\x9C\xAC\xE6\x97\xA5\xE9\x99\x90\xE3\x82\x8A\xEF\xBC\xBD\r\n"
        "\xEF\xBC\x8B\xE5\xA4\xA7\xE7\x89\xB9\xE4\xBE\xA1\xEF\xBD\x9E";
    const run_result result = run("--encoding utf-8", input);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(
        result.out,
        "<FONT COLOR=\"#FF0000\">\xE6\x9C\xAC\xE6\x97\xA5\xE9\x99\x90\xE3\x82\x8A</FONT><BR>\r\n"
        "<BIG>\xE5\xA4\xA7\xE7\x89\xB9\xE4\xBE\xA1\xEF\xBD\x9E</BIG><BR>\r\n");
}

TEST_F(Converter, FailuresExitWithTwoAndWriteNothing) {
    struct failing {
        std::string arguments;
        std::string input;
        std::string message;  // a part of standard error
    };
    const failing cases[] = {
        {"--breaks-only --marks-only", "", "exclude each other"},
        {"--frobnicate", "", "unknown option"},
        {"--encoding latin1", "", "unknown encoding"},
        {"a b", "", "more than one FILE"},
        {quoted(path("missing.txt")), "", "cannot read"},
        {"--encoding=utf-8", "ok\r\n\xE8\xA1\x8C\xFF", "not UTF-8 at line 2, column 2"},
        {"--encoding utf-8", "a\r\nb\xE3\x80\x9C", "line 2, column 2: U+301C has no code"},
    };
    for (const auto& c : cases) {
        const run_result result = run(c.arguments, c.input);
        EXPECT_EQ(result.status, 2) << c.arguments;
        EXPECT_EQ(result.out, "") << c.arguments;
        EXPECT_NE(result.err.find(c.message), std::string::npos)
            << c.arguments << ": " << result.err;
    }
}

}  // namespace
