/*
 * Runs parse_arguments over tables of command lines, without touching any file. Accepted lines are
 * compared with the options they should give, refused ones with words from their message. Each
 * table row is a case of its own, so a new rule of the parser usually needs just a new row.
 */
#include "cli/options.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace bidloom::cli {
namespace {

// Lets a braced list stand for the arguments. The vector ends with this call, which does no harm:
// the result keeps strings of its own, not views.
std::variant<options, usage_error> parse(std::vector<std::string_view> arguments) {
    return parse_arguments(arguments);
}

TEST(Options, AcceptedCommandLines) {
    struct accepted {
        std::vector<std::string_view> arguments;
        conversion what;
        input_encoding encoding;
        // What input() should return, not the FILE as typed: "-" and no FILE at all both give an
        // empty name.
        std::string file;
    };
    const accepted cases[] = {
        {{}, conversion::execute_and_convert, input_encoding::detected, ""},
        {{"-"}, conversion::execute_and_convert, input_encoding::detected, ""},
        {{"in.txt"}, conversion::execute_and_convert, input_encoding::detected, "in.txt"},
        {{"--breaks-only", "a"}, conversion::breaks_only, input_encoding::detected, "a"},
        {{"a", "--marks-only"}, conversion::marks_only, input_encoding::detected, "a"},
        {{"--encoding", "utf-8"}, conversion::execute_and_convert, input_encoding::utf8, ""},
        {{"--encoding", "cp932"}, conversion::execute_and_convert, input_encoding::cp932, ""},
        {{"--encoding=utf-8", "--encoding", "cp932"},
         conversion::execute_and_convert,
         input_encoding::cp932,
         ""},
        {{"--encoding", "utf-8", "--encoding=auto"},
         conversion::execute_and_convert,
         input_encoding::detected,
         ""},
        {{"--marks-only", "--marks-only"}, conversion::marks_only, input_encoding::detected, ""},
        {{"--", "--marks-only"},
         conversion::execute_and_convert,
         input_encoding::detected,
         "--marks-only"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse(c.arguments);
        // The message is fetched only if the assertion fails, and then the variant does hold a
        // usage_error.
        ASSERT_TRUE(std::holds_alternative<options>(parsed))
            << std::get<usage_error>(parsed).message;
        const options& o = std::get<options>(parsed);
        EXPECT_EQ(o.what, c.what);
        EXPECT_EQ(o.encoding, c.encoding);
        EXPECT_EQ(o.input(), c.file);
        EXPECT_FALSE(o.help || o.version);
    }
    EXPECT_TRUE(std::get<options>(parse({"--help"})).help);
}

TEST(Options, TheUsualNamesOfTheEncodingsInAnyCase) {
    const std::pair<std::string_view, input_encoding> names[] = {
        {"cp932", input_encoding::cp932},       {"CP932", input_encoding::cp932},
        {"sjis", input_encoding::cp932},        {"SJIS", input_encoding::cp932},
        {"shift_jis", input_encoding::cp932},   {"Shift_JIS", input_encoding::cp932},
        {"shift-jis", input_encoding::cp932},   {"SHIFT-JIS", input_encoding::cp932},
        {"windows-31j", input_encoding::cp932}, {"Windows-31J", input_encoding::cp932},
        {"utf-8", input_encoding::utf8},        {"UTF-8", input_encoding::utf8},
        {"utf8", input_encoding::utf8},         {"Utf8", input_encoding::utf8},
        {"auto", input_encoding::detected},     {"AUTO", input_encoding::detected},
    };
    for (const auto& [name, encoding] : names) {
        // The joined form is parsed after "--encoding=utf-8", so it must override an earlier
        // choice. That matters most for "auto": alone it gives the default, and a parser that
        // ignored it would pass.
        const std::string joined = "--encoding=" + std::string(name);
        for (const auto& parsed :
             {parse({"--encoding", name}), parse({"--encoding=utf-8", joined})}) {
            ASSERT_TRUE(std::holds_alternative<options>(parsed)) << name;
            EXPECT_EQ(std::get<options>(parsed).encoding, encoding) << name;
        }
    }
    EXPECT_TRUE(std::get<options>(parse({"x", "--version"})).version);
}

TEST(Options, SeveralFilesGoToAFolder) {
    // The arguments, then the FILEs expected from them in the order given. The folder is "out" in
    // each row, whichever way it is spelled and wherever it stands among the FILEs.
    const std::pair<std::vector<std::string_view>, std::vector<std::string>> cases[] = {
        {{"-o", "out", "a.txt", "b.md"}, {"a.txt", "b.md"}},
        {{"a.txt", "--output-dir", "out", "b.md"}, {"a.txt", "b.md"}},
        {{"--output-dir=out", "a.txt"}, {"a.txt"}},
        {{"-o", "out", "--", "-a.txt"}, {"-a.txt"}},
    };
    for (const auto& [arguments, files] : cases) {
        const auto parsed = parse(arguments);
        ASSERT_TRUE(std::holds_alternative<options>(parsed))
            << std::get<usage_error>(parsed).message;
        const options& o = std::get<options>(parsed);
        EXPECT_EQ(o.output_dir, "out");
        EXPECT_EQ(o.files, files);
    }
    // Without -o the folder is absent rather than empty; main picks its way of converting by that.
    EXPECT_FALSE(std::get<options>(parse({"a.txt"})).output_dir);
}

TEST(Options, UsageErrorsSayWhatIsWrong) {
    // The words need only occur somewhere in the message, so some rows hold a fragment and others
    // nearly all of it. Near pairs pin down separate paths: "--encoding" at the end of the line
    // has no value, while "--encoding=" has an empty one, which is refused as an unknown name.
    // Likewise "-o" alone lacks a folder, and "-o" with an empty argument names an empty one.
    const std::pair<std::vector<std::string_view>, std::string_view> cases[] = {
        {{"--breaks-only", "--marks-only"}, "exclude each other"},
        {{"a", "b"}, "more than one FILE"},
        {{"-", "b"}, "more than one FILE"},
        {{""}, "FILE is empty"},
        {{"--breaks-only", "--", ""}, "FILE is empty"},
        {{"--encoding"}, "needs cp932, utf-8 or auto"},
        {{"--encoding", "latin1"}, "unknown encoding 'latin1' (cp932, utf-8 or auto)"},
        {{"--encoding=utf_8"}, "unknown encoding 'utf_8' (cp932, utf-8 or auto)"},
        {{"--encoding=shiftjis"}, "unknown encoding 'shiftjis'"},
        {{"--encoding="}, "unknown encoding ''"},
        {{"-x"}, "unknown option '-x'"},
        {{"a", "b", "c"}, "more than one FILE given (several go to a folder with -o DIR)"},
        {{"-o"}, "-o needs a folder, DIR"},
        {{"a", "--output-dir"}, "--output-dir needs a folder, DIR"},
        {{"-o", "", "a"}, "DIR is empty"},
        {{"-o", "out"}, "-o DIR needs at least one FILE"},
        {{"-o", "out", "a", "-"}, "standard input (-) has none"},
        {{"--marks"}, "unknown option '--marks'"},
    };
    for (const auto& [arguments, words] : cases) {
        const auto parsed = parse(arguments);
        // Must come before std::get below, which would throw if the line had been accepted.
        ASSERT_TRUE(std::holds_alternative<usage_error>(parsed)) << words;
        EXPECT_NE(std::get<usage_error>(parsed).message.find(words), std::string::npos)
            << std::get<usage_error>(parsed).message;
    }
}

}  // namespace
}  // namespace bidloom::cli
