// bidloom-convert run as a separate process, through the shell, with files for its streams. Under
// Wine this program and the converter both run as Windows programs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "bidloom_version.h"
#include "text/testing/cp932.hpp"
#include "text/testing/fixtures.hpp"

namespace {

using bidloom::testing::cp932;
using bidloom::testing::read_file;
using bidloom::testing::readable;
using bidloom::testing::utf16_bytes;
using bidloom::testing::utf8;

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

// Standard error as text: on Windows its lines end with CR LF.
std::string text_lines(std::string text) {
    std::erase(text, '\r');
    return text;
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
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
        int raw = std::system(command.c_str());
#ifdef _WIN32
        // Wine's cmd answers 9009 where it could not start the program at all, which happens now
        // and then on a machine busy with other Wine tests; the converter itself never exits so.
        constexpr int not_started = 9009;
        if (raw == not_started) raw = std::system(command.c_str());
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
    EXPECT_NE(help.out.find("--encoding auto"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
    const run_result version = run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "bidloom-convert " BIDLOOM_VERSION "\n");
}

#ifndef _WIN32
// A full device takes nothing: the help and the version say so, as every other output does.
TEST_F(Converter, HelpAndVersionReportAnOutputThatCannotBeWritten) {
    for (const char* option : {"--help", "--version"}) {
        const std::string command =
            quoted(BIDLOOM_CONVERT) + " " + option + " >/dev/full 2>" + quoted(path("stderr"));
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << option;
        EXPECT_EQ(WEXITSTATUS(raw), 2) << option;
        EXPECT_EQ(read_file(path("stderr")), "bidloom-convert: cannot write standard output\n")
            << option;
    }
}
#endif

TEST_F(Converter, FileStandardInputAndDashGiveTheSameBytes) {
    const std::string lines = cp932("［赤本日限り］の特価です。⏎␊＋大特価⏎␊　＃美品＃");
    const std::string converted = cp932(
        "<FONT COLOR=\"#FF0000\">本日限り</FONT>の特価です。<BR>⏎␊<BIG>大特価</BIG><BR>⏎␊"
        "　<B>美品</B><BR>⏎␊");
    // A short file, and one large enough to be converted in pieces.
    for (const int copies : {1, 5000}) {
        std::string listing;
        std::string expected;
        for (int i = 0; i < copies; ++i) {
            listing += lines + "\r\n";
            expected += converted;
        }
        listing.resize(listing.size() - 2);
        write_file(path("listing.txt"), listing);
        for (const std::string& arguments :
             {quoted(path("listing.txt")), std::string(), std::string("-")}) {
            const run_result result = run(arguments, listing);
            EXPECT_EQ(result.status, 0) << arguments << result.err;
            EXPECT_EQ(result.out.size(), expected.size());
            EXPECT_TRUE(result.out == expected) << arguments;
            EXPECT_EQ(result.err, "");
        }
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
        // The file's lines as the window reads a file given at start: a lone CR and a lone LF
        // end a line, NUL bytes and a 1A in the last place are dropped.
        {"", cp932("a⏎b"), cp932("a<BR>⏎␊b<BR>⏎␊")},
        {"", cp932("a␊＋b"), cp932("a<BR>⏎␊<BIG>b</BIG><BR>⏎␊")},
        {"", cp932("⏎␊⏎␊"), cp932("<BR>⏎␊<BR>⏎␊")},
        {"", cp932("␀＃␀＃␚"), cp932("＃＃<BR>⏎␊")},  // the two ＃ side by side: no bold
        {"", cp932("＃␀a＃⏎"), cp932("<B>a</B><BR>⏎␊")},
        {"--breaks-only", cp932("␀␚⏎␊␚"), cp932("␚<BR>⏎␊")},
        {"--breaks-only", cp932("␚"), ""},
        {"--marks-only", cp932("␚"), ""},
        // A lead byte at the end of a line takes the "<" of its "<BR>": that line runs on.
        {"", cp932("［赤a\\x82⏎␊b⏎␊＋c"),
         cp932("<FONT COLOR=\"#FF0000\">a\\x82<BR>⏎␊b</FONT><BR>⏎␊<BIG>c</BIG><BR>⏎␊")},
        // ... and at the end of the text, a terminator is appended behind it.
        {"", cp932("＃a＃\\x82"), cp932("<B>a</B>\\x82<BR>⏎␊<BR>⏎␊")},
        {"--breaks-only", "\x82", "\x82<BR>\r\n"},
        // The HTML-mode box holds the file's lines, each followed by CR LF.
        {"--marks-only", "\x82", "\x82\r\n"},
        // "<BR>" in lower case ends no line of the conversion: the text is one line, which gains
        // a terminator.
        {"--marks-only", cp932("［赤a<br>⏎␊b］"),
         cp932("<FONT COLOR=\"#FF0000\">a<br>⏎␊b</FONT>⏎␊<BR>⏎␊")},
        // Text after the last terminator is converted, and gets no terminator.
        {"--marks-only", cp932("＃a＃<BR>⏎␊［青b"),
         cp932("<B>a</B><BR>⏎␊<FONT COLOR=\"#0000FF\">b⏎␊</FONT>")},
        {"--marks-only", cp932("＃a＃<BR>⏎␊tail"), cp932("<B>a</B><BR>⏎␊tail⏎␊")},
        {"--marks-only", cp932("＃a＃<BR>␊b<BR>⏎c<BR>"), cp932("<B>a</B><BR>⏎␊b<BR>⏎␊c<BR>⏎␊")},
        // Nothing converts: the text stays as it was loaded.
        {"--marks-only", cp932("＃＃<BR>⏎␊a］"), cp932("＃＃<BR>⏎␊a］⏎␊")},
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
    const std::string lines = "［赤1］［青2］⏎␊［赤1］［青2］［桃3］［緑4］［水5］［黄6］⏎␊";
    // In code page 932 and in UTF-8, found or given.
    const std::pair<std::string, std::string> inputs[] = {
        {"", cp932(lines)},
        {"--encoding cp932", cp932(lines)},
        {"", utf8(lines)},
        {"--encoding utf-8", "\xEF\xBB\xBF" + utf8(lines)},
    };
    for (const auto& [arguments, input] : inputs) {
        const run_result result = run(arguments, input);
        EXPECT_EQ(result.status, 1) << arguments;
        EXPECT_EQ(result.out, "");
        // The message is in the console's encoding: UTF-8 here, the console code page on Windows.
        EXPECT_TRUE(result.err.starts_with("bidloom-convert: line 2: ERROR! ")) << result.err;
#ifndef _WIN32
        EXPECT_EQ(result.err,
                  "bidloom-convert: line 2: ERROR! ［色～］の使用は１行５個までです。\n");
#endif
        EXPECT_EQ(run("--breaks-only " + arguments, input).status, 0);
    }
    // The line named is the file's: without "<BR>" its lines 2 to 4 are one line of the
    // conversion.
    const run_result html =
        run("--marks-only", cp932("a<BR>⏎␊b⏎␊c␊［赤1［青2［桃3［緑4［水5［黄6<BR>"));
    EXPECT_EQ(html.status, 1);
    EXPECT_EQ(html.out, "");
    EXPECT_TRUE(html.err.starts_with("bidloom-convert: line 4: ERROR! ")) << html.err;
}

TEST_F(Converter, TheEncodingIsFoundFromTheBytes) {
    const std::u16string units = u"［赤本日限り］\n＋大特価";
    const std::string utf8_output =
        utf8("<FONT COLOR=\"#FF0000\">本日限り</FONT><BR>⏎␊<BIG>大特価</BIG><BR>⏎␊");
    struct found_case {
        const char* kind;
        std::string input;
        std::string output;
    };
    const found_case cases[] = {
        {"UTF-8 with LF", utf8("［赤本日限り］␊＋大特価"), utf8_output},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8("［赤本日限り］␊＋大特価"),
         utf8_output},
        {"UTF-16 LE with a byte-order mark", utf16_bytes(units, true), utf8_output},
        {"UTF-16 BE with a byte-order mark", utf16_bytes(units, false), utf8_output},
        {"Shift-JIS with LF", cp932("［赤本日限り］␊＋大特価"),
         cp932("<FONT COLOR=\"#FF0000\">本日限り</FONT><BR>⏎␊<BIG>大特価</BIG><BR>⏎␊")},
        {"plain ASCII", "a\nb", "a<BR>\r\nb<BR>\r\n"},
    };
    for (const auto& c : cases) {
        for (const char* arguments : {"", "--encoding auto"}) {
            const run_result result = run(arguments, c.input);
            EXPECT_EQ(result.status, 0) << c.kind << result.err;
            // No byte-order mark is written back.
            EXPECT_EQ(readable(result.out), readable(c.output)) << c.kind;
            EXPECT_EQ(result.out, c.output) << c.kind;
        }
    }
}

// UTF-8 converted as UTF-8: every character as it came, the file's lines as the window reads them.
TEST_F(Converter, Utf8Input) {
    struct utf8_case {
        const char* arguments;
        std::string input;  // readable UTF-8
        std::string output;
    };
    const utf8_case cases[] = {
        // Characters that code page 932 cannot hold, and ～, which it can.
        {"", "［赤😀𠮷］〜⏎␊＃〜＃～",
         "<FONT COLOR=\"#FF0000\">😀𠮷</FONT>〜<BR>⏎␊<B>〜</B>～<BR>⏎␊"},
        {"--encoding utf-8", "＋é😀", "<BIG>é😀</BIG><BR>⏎␊"},
        {"--breaks-only", "😀⏎𠮷␊〜", "😀<BR>⏎␊𠮷<BR>⏎␊〜<BR>⏎␊"},
        // A lone CR and a lone LF end a line; NUL bytes and a last 1A go.
        {"", "〜⏎＋😀␊＃␀😀＃␚", "〜<BR>⏎␊<BIG>😀</BIG><BR>⏎␊<B>😀</B><BR>⏎␊"},
        {"", "［␀青空］␀", "<FONT COLOR=\"#0000FF\">空</FONT><BR>⏎␊"},
        {"--breaks-only", "␀␚⏎␊😀␚", "␚<BR>⏎␊😀<BR>⏎␊"},
        {"", "😀␚", "😀<BR>⏎␊"},
        // The HTML-mode box holds the file's lines, each with CR LF.
        {"--marks-only", "＃😀＃<BR>␊〜<BR>⏎［赤𠮷<BR>␚",
         "<B>😀</B><BR>⏎␊〜<BR>⏎␊<FONT COLOR=\"#FF0000\">𠮷</FONT><BR>⏎␊"},
        {"--marks-only", "＃😀＃⏎〜", "<B>😀</B>⏎␊〜⏎␊<BR>⏎␊"},
        {"--marks-only", "😀<BR>␊〜␀", "😀<BR>⏎␊〜⏎␊"},
        {"--marks-only --encoding utf-8", "\xEF\xBB\xBF", ""},
    };
    for (const auto& c : cases) {
        const run_result result = run(c.arguments, utf8(c.input));
        EXPECT_EQ(result.status, 0) << c.arguments << " " << c.input << "\n" << result.err;
        EXPECT_EQ(result.out, utf8(c.output)) << c.arguments << " " << c.input;
        EXPECT_EQ(result.err, "");
    }
}

// An encoding given is taken as it is given.
TEST_F(Converter, ForcedEncodings) {
    struct forced_case {
        const char* arguments;
        std::string input;
        std::string output;
    };
    const forced_case cases[] = {
        // UTF-8 bytes read as code page 932: no mark among them.
        {"--encoding cp932", utf8("＃本＃"), utf8("＃本＃") + "<BR>\r\n"},
        {"--encoding=cp932", "\xEF\xBB\xBF" + utf8("＃本＃"),
         "\xEF\xBB\xBF" + utf8("＃本＃") + "<BR>\r\n"},
        // A UTF-16 file read as code page 932: its mark is two bytes of text, its NUL bytes go.
        {"--encoding cp932", utf16_bytes(u"ab", true),
         "\xFF\xFE"
         "ab<BR>\r\n"},
        {"--encoding utf-8", "\xEF\xBB\xBF" + utf8("＃本＃"), utf8("<B>本</B><BR>⏎␊")},
        {"--encoding utf-8", utf8("＃本＃"), utf8("<B>本</B><BR>⏎␊")},
    };
    for (const auto& c : cases) {
        const run_result result = run(c.arguments, c.input);
        EXPECT_EQ(result.status, 0) << c.arguments << result.err;
        EXPECT_EQ(result.out, c.output) << c.arguments << " " << readable(c.input);
    }
}

// The usual names of the two encodings, in any case.
TEST_F(Converter, EncodingNames) {
    const std::string input = cp932("＃本＃");
    for (const char* name : {"cp932", "CP932", "sjis", "SJIS", "shift_jis", "Shift_JIS",
                             "shift-jis", "windows-31j", "Windows-31J"}) {
        const run_result result = run(std::string("--encoding ") + name, input);
        EXPECT_EQ(result.status, 0) << name << result.err;
        EXPECT_EQ(result.out, cp932("<B>本</B><BR>⏎␊")) << name;
    }
    for (const char* name : {"utf-8", "UTF-8", "utf8", "UTF8"}) {
        EXPECT_EQ(run(std::string("--encoding=") + name, utf8("＃本＃")).out,
                  utf8("<B>本</B><BR>⏎␊"))
            << name;
        // Code page 932 is no UTF-8.
        EXPECT_EQ(run(std::string("--encoding=") + name, input).status, 2) << name;
    }
}

// UTF-8 with a stray byte is read as code page 932, as before, and standard error says where the
// stray byte is.
TEST_F(Converter, NearlyUtf8GivesAWarning) {
    const std::string input =
        utf8("＃送料無料＃⏎␊［赤本日限り］␊caf") + "\xE9" + utf8("⏎␊＃美品＃");
    const run_result result = run("", input);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, run("--encoding cp932", input).out);
    EXPECT_EQ(text_lines(result.err),
              "bidloom-convert: warning: the input is not UTF-8 at line 3, column 4, though most "
              "of it is; it is read as code page 932\n");
    // Code page 932 itself, and UTF-8 given, say nothing more.
    EXPECT_EQ(run("", cp932("＃送料無料＃⏎␊［赤本日限り］")).err, "");
    EXPECT_EQ(text_lines(run("--encoding utf-8", input).err),
              "bidloom-convert: the input is not UTF-8 at line 3, column 4\n");
}

// Standard output that is the input itself (f >> f) is refused before a byte is written.
TEST_F(Converter, TheInputIsNotItsOwnOutput) {
    const std::string listing = cp932("＃送料無料＃⏎␊［赤本日限り］⏎␊");
    const std::string file = quoted(path("listing.txt"));
    std::vector<std::string> commands = {
        quoted(BIDLOOM_CONVERT) + " " + file + " >>" + file,
        quoted(BIDLOOM_CONVERT) + " --breaks-only " + file + " >>" + file,
    };
#ifndef _WIN32
    // cmd opens no file twice for one command.
    commands.push_back(quoted(BIDLOOM_CONVERT) + " <" + file + " >>" + file);
    commands.push_back(quoted(BIDLOOM_CONVERT) + " " + file + " 1<>" + file);
#endif
    for (std::string command : commands) {
        write_file(path("listing.txt"), listing);
        command += " 2>" + quoted(path("stderr"));
#ifdef _WIN32
        command = "\"" + command + "\"";
#endif
        const int raw = std::system(command.c_str());
#ifdef _WIN32
        EXPECT_EQ(raw, 2) << command;
#else
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << command;
#endif
        EXPECT_TRUE(
            text_lines(read_file(path("stderr"))).ends_with(": input file is output file\n"))
            << read_file(path("stderr"));
        EXPECT_EQ(read_file(path("listing.txt")), listing) << command;
    }
    // Another file, and the same file as standard input and output of other programs, is fine.
    const run_result other = run(file);
    EXPECT_EQ(other.status, 0);
}

// Files in a folder, each by its name.
std::vector<std::string> files_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// -o DIR FILE...: each FILE's result in DIR/NAME.html, NAME its name without its last extension,
// each FILE read in its own encoding, byte for byte what the FILE alone gives on standard output.
TEST_F(Converter, ManyFilesGoToAFolderEachInItsOwnEncoding) {
    const std::pair<const char*, std::string> files[] = {
        {"shift-jis.txt", cp932("［赤本日限り］の特価です。⏎␊＋大特価")},
        {"utf-8.md", utf8("＃送料無料＃␊😀〜")},
        {"marked.text", "\xEF\xBB\xBF" + utf8("＋é")},
        {"utf-16.txt", utf16_bytes(u"［青新品］", true)},
        {"two.dots.txt", "plain\r\n"},
        {"README", cp932("［緑新品］の商品です。")},
        {".hidden", "a"},
    };
    std::filesystem::create_directory(dir_ / "out");
    std::string arguments = "-o " + quoted(path("out"));
    for (const auto& [name, bytes] : files) {
        write_file(dir_ / name, bytes);
        arguments += ' ';
        arguments += quoted(path(name));
    }
    // A file that is there is replaced, and keeps its permissions.
    write_file(dir_ / "out" / "README.html", "old");
#ifndef _WIN32
    std::filesystem::permissions(dir_ / "out" / "README.html",
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_read);
#endif
    const run_result result = run(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(
        files_in(dir_ / "out"),
        (std::vector<std::string>{".hidden.html", "README.html", "marked.html", "shift-jis.html",
                                  "two.dots.html", "utf-16.html", "utf-8.html"}));
    for (const auto& [name, bytes] : files) {
        const std::string stem = std::filesystem::path(name).stem().string();
        EXPECT_EQ(read_file(dir_ / "out" / (stem + ".html")), run(quoted(path(name))).out) << name;
    }
#ifndef _WIN32
    EXPECT_EQ(std::filesystem::status(dir_ / "out" / "README.html").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
#endif
    // --output-dir says the same, and Execute alone goes there too.
    const run_result breaks =
        run("--breaks-only --output-dir=" + quoted(path("out")) + " " + quoted(path("README")));
    EXPECT_EQ(breaks.status, 0) << breaks.err;
    EXPECT_EQ(read_file(dir_ / "out" / "README.html"), cp932("［緑新品］の商品です。<BR>⏎␊"));
}

// A file that fails leaves no output (an older one as it was), is named on standard error, and
// the others are converted; the exit status is the worst of all.
TEST_F(Converter, AFailingFileLeavesNoOutputAndTheWorstStatusIsTheRunsOwn) {
    std::filesystem::create_directory(dir_ / "out");
    write_file(dir_ / "good.txt", cp932("＃良い＃"));
    write_file(dir_ / "six.txt", cp932("［赤1［青2［桃3［緑4［水5［黄6"));
    write_file(dir_ / "out" / "six.html", "older result");
    const run_result refused = run("-o " + quoted(path("out")) + " " + quoted(path("six.txt")) +
                                   " " + quoted(path("good.txt")));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(
        text_lines(refused.err)
            .rfind("bidloom-convert: " + native_path(path("six.txt")) + ": line 1: ERROR! ", 0),
        0u)
        << refused.err;
    EXPECT_EQ(read_file(dir_ / "out" / "six.html"), "older result");
    EXPECT_EQ(read_file(dir_ / "out" / "good.html"), cp932("<B>良い</B><BR>⏎␊"));

    write_file(dir_ / "bad.txt", cp932("＃本＃"));
    const run_result failed =
        run("--encoding utf-8 -o " + quoted(path("out")) + " " + quoted(path("six.txt")) + " " +
            quoted(path("missing.txt")) + " " + quoted(path("bad.txt")));
    EXPECT_EQ(failed.status, 2);
    const std::string err = text_lines(failed.err);
    for (const char* named : {"six.txt", "missing.txt", "bad.txt"}) {
        EXPECT_NE(err.find(native_path(path(named))), std::string::npos) << named << err;
    }
    EXPECT_NE(
        err.find(native_path(path("bad.txt")) + ": the input is not UTF-8 at line 1, column 1"),
        std::string::npos)
        << err;
    EXPECT_EQ(files_in(dir_ / "out"), (std::vector<std::string>{"good.html", "six.html"}));
}

// What -o cannot do is refused before any file is written.
TEST_F(Converter, AFolderRunThatCannotBeDoneWritesNothing) {
    std::filesystem::create_directory(dir_ / "out");
    std::filesystem::create_directory(dir_ / "other");
    write_file(dir_ / "a.txt", "a");
    write_file(dir_ / "other" / "a.md", "b");
    write_file(dir_ / "page.html", "<B>x</B>");
    struct refused {
        std::string arguments;
        std::string said;
    };
    const refused cases[] = {
        // Several FILEs without a folder.
        {quoted(path("a.txt")) + " " + quoted(path("page.html")), "more than one FILE"},
        // Two FILEs of one NAME.
        {"-o " + quoted(path("out")) + " " + quoted(path("a.txt")) + " " +
             quoted(path("other/a.md")),
         "would both be written to"},
        {"-o " + quoted(path("missing")) + " " + quoted(path("a.txt")), "cannot write to"},
        {"-o " + quoted(path("a.txt")) + " " + quoted(path("page.html")), "cannot write to"},
    };
    for (const refused& c : cases) {
        const run_result result = run(c.arguments);
        EXPECT_EQ(result.status, 2) << c.arguments;
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
        EXPECT_TRUE(files_in(dir_ / "out").empty()) << c.arguments;
    }
    // The output of a FILE that is the FILE itself.
    const run_result itself =
        run("-o " + quoted(dir_.generic_string()) + " " + quoted(path("page.html")));
    EXPECT_EQ(itself.status, 2);
    EXPECT_TRUE(text_lines(itself.err).ends_with(": input file is output file\n")) << itself.err;
    EXPECT_EQ(read_file(dir_ / "page.html"), "<B>x</B>");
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
        {"--encoding latin1", "", "unknown encoding 'latin1' (cp932, utf-8 or auto)"},
        {"--encoding", "", "needs cp932, utf-8 or auto"},
        {"a b", "", "more than one FILE"},
        {quoted(path("missing.txt")), "", "cannot read"},
        // Input that is not in its encoding, given or found by a mark.
        {"--encoding=utf-8", "ok\r\n\xE8\xA1\x8C\xFF",
         "the input is not UTF-8 at line 2, column 2"},
        {"--encoding utf-8", cp932("＃本＃"), "the input is not UTF-8 at line 1, column 1"},
        {"--encoding utf-8 --breaks-only", utf8("a⏎b␊😀c") + "\xC3",
         "not UTF-8 at line 3, column 3"},
        {"", "\xEF\xBB\xBF" + utf8("本⏎␊日") + "\xED\xA0\x80", "not UTF-8 at line 2, column 2"},
        {"--marks-only", "\xEF\xBB\xBF\x80", "not UTF-8 at line 1, column 1"},
        {"", utf16_bytes(u"a\xDC00", true), "the input is not UTF-16 at line 1, column 2"},
        {"", utf16_bytes(u"a\r\n", false) + "b", "the input is not UTF-16 at line 2, column 1"},
        // The whole input is read before it is converted: the fault after a refused line comes
        // first.
        {"--encoding utf-8", utf8("［赤1［青2［桃3［緑4［水5［黄6␊") + "\xFF",
         "not UTF-8 at line 2, column 1"},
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
