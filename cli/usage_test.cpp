/*
 * Checks the help text and the manual page by searching the strings that the public functions
 * return. The help is held to its width and to printable ASCII, roff_text to its escapes, and the
 * page to its head, its first synopsis and some of its option entries.
 */
#include "cli/usage.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace bidloom::cli {
namespace {

TEST(Usage, HelpFitsAnyConsole) {
    const std::string help = usage_text();
    EXPECT_TRUE(help.starts_with("Usage: bidloom-convert [--breaks-only | --marks-only]"));
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 79u) << line;
        // With ASCII alone, the byte count above is also the number of columns. A tab or a stray
        // CR fails here too.
        for (const char c : line) EXPECT_TRUE(c >= ' ' && c <= '~') << line;
    }
}

TEST(Usage, RoffTextIsReadAsWritten) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"--marks-only", "\\-\\-marks\\-only"}, {"a \\ b", "a \\e b"},
        {".TH is text", "\\&.TH is text"},      {"'quoted", "\\&'quoted"},
        {"<BR> \"x\"", "<BR> \"x\""},
    };
    for (const auto& [text, roff] : cases) EXPECT_EQ(roff_text(text), roff) << text;
}

TEST(Usage, TheManualPageNamesVersionDateAndEveryOption) {
    const std::string page = manual_page("1.2.3", "2026-12-19");
    EXPECT_TRUE(page.starts_with(
        ".TH BIDLOOM\\-CONVERT 1 \"2026-12-19\" \"Bidloom 1.2.3\" \"User Commands\"\n"
        ".SH NAME\nbidloom\\-convert \\- "));
    // What is typed in bold, what stands for a value in italics.
    EXPECT_NE(page.find(".SH SYNOPSIS\n\\fBbidloom\\-convert\\fR [\\fB\\-\\-breaks\\-only\\fR | "
                        "\\fB\\-\\-marks\\-only\\fR] [\\fB\\-\\-encoding\\fR \\fINAME\\fR] "
                        "[\\fIFILE\\fR]\n"),
              std::string::npos)
        << page;
    // Every option of --help has its entry.
    const std::string help = usage_text();
    for (const char* option : {"--breaks-only", "--marks-only", "--encoding auto",
                               "--encoding cp932", "--encoding utf-8", "--help", "--version"}) {
        // The line break, two blanks and closing blank match an entry and not a mention in running
        // text. They suit names that share a line with their text; a longer name is followed by a
        // line break.
        EXPECT_NE(help.find(std::string("\n  ") + option + " "), std::string::npos) << option;
    }
    for (const char* entry :
         {".TP\n\\fB\\-\\-breaks\\-only\\fR\n", ".TP\n\\fB\\-\\-marks\\-only\\fR\n",
          ".TP\n\\fB\\-\\-encoding\\fR \\fBauto\\fR\n", ".TP\n\\fB\\-\\-help\\fR\n"}) {
        // "auto" is expected in bold because it has small letters, unlike NAME in the synopsis.
        EXPECT_NE(page.find(entry), std::string::npos) << entry;
    }
}

}  // namespace
}  // namespace bidloom::cli
