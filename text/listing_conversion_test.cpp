#include "text/listing_conversion.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <variant>

#include "platform/codepage/codepage.hpp"
#include "text/characters.hpp"
#include "text/listing_lines.hpp"
#include "text/marks.hpp"
#include "text/tags.hpp"
#include "text/testing/cp932.hpp"
#include "text/testing/fixtures.hpp"
#include "text/utf8.hpp"

namespace bidloom::text {
namespace {

using testing::as_utf8;
using testing::cp932;
using testing::readable;

// The two steps: the file's lines after Execute, then one click on 変換; "refused" where the click
// is refused.
std::string by_steps(std::string_view bytes, encoding in, bool with_marks) {
    byte_buffer lines;
    append_file_lines(bytes, line_terminator, lines);
    if (!with_marks || lines.size() == 0) return std::string(lines.view());
    byte_buffer marks;
    const auto outcome = convert_marks_into(lines.view(), marks, in);
    if (std::holds_alternative<too_many_colours>(outcome)) return "refused";
    return std::string(std::get<marks_change>(outcome).changed ? marks.view() : lines.view());
}

std::string in_one_pass(std::string_view bytes, encoding in, bool with_marks) {
    byte_buffer out;
    const listing_conversion done = convert_listing(bytes, in, with_marks, out);
    if (done.kind == listing_conversion::refused) return "refused";
    EXPECT_EQ(done.kind, listing_conversion::converted) << readable(bytes);
    return std::string(out.view());
}

// Files made of the lines of every example, with every kind of line end between them, give in one
// pass what they give in two steps, in code page 932 and in UTF-8.
TEST(ListingConversion, OnePassGivesWhatTheTwoStepsGive) {
    std::vector<std::string> lines;
    for (const auto& e : testing::load_examples(BIDLOOM_FIXTURES "/marks_lines.txt")) {
        lines.push_back(e.sections[0]);
        lines.push_back(e.sections[1]);
    }
    for (const char* end : {"\r\n", "\n", "\r"}) {
        std::string file;
        for (const std::string& line : lines) {
            // A lead byte at the end of a line takes the "<" of its terminator: the pass leaves
            // such lines to the steps.
            if (!line.empty() && is_lead_byte(static_cast<unsigned char>(line.back()))) continue;
            file += line;
            file += end;
        }
        for (const std::string& variant :
             {file, file + cp932("［赤last"), file + "\x1A", file + "x\x1A"}) {
            for (const bool with_marks : {true, false}) {
                EXPECT_EQ(readable(in_one_pass(variant, encoding::cp932, with_marks)),
                          readable(by_steps(variant, encoding::cp932, with_marks)));
                const auto utf8 = as_utf8(variant);
                ASSERT_TRUE(utf8);
                EXPECT_EQ(in_one_pass(*utf8, encoding::utf8, with_marks),
                          by_steps(*utf8, encoding::utf8, with_marks));
            }
        }
    }
}

TEST(ListingConversion, WhatThePassLeavesToTheSteps) {
    struct left_case {
        std::string bytes;
        encoding in;
    };
    const left_case cases[] = {
        {cp932("＃a␀＃⏎␊"), encoding::cp932},
        {std::string("a\0b", 3), encoding::utf8},
        {cp932("ok⏎␊［赤a\\x82⏎␊b］"), encoding::cp932},
        {cp932("＃a＃\\x82"), encoding::cp932},
    };
    for (const auto& c : cases) {
        byte_buffer out;
        EXPECT_EQ(convert_listing(c.bytes, c.in, true, out).kind, listing_conversion::needs_steps)
            << readable(c.bytes);
    }
    // A lead byte pair at a line's end is a whole character; in UTF-8 no byte takes the "<".
    byte_buffer out;
    EXPECT_EQ(convert_listing(cp932("＃a＃⏎␊"), encoding::cp932, true, out).kind,
              listing_conversion::converted);
    EXPECT_EQ(convert_listing("\xE6\x9C\xAC\r\n", encoding::utf8, true, out).kind,
              listing_conversion::converted);
    // Nothing where the text is at its end already.
    byte_buffer none;
    EXPECT_EQ(convert_listing("\x1A", encoding::cp932, true, none).kind,
              listing_conversion::converted);
    EXPECT_EQ(none.size(), 0u);
}

TEST(ListingConversion, ARefusedLineNamesItsSixthColourMark) {
    const std::string six = cp932("［赤1［青2［桃3［緑4［水5［黄6");
    const std::string file = cp932("ok⏎␊［赤a⏎␊") + six + "\n";
    byte_buffer out;
    const listing_conversion done = convert_listing(file, encoding::cp932, true, out);
    ASSERT_EQ(done.kind, listing_conversion::refused);
    EXPECT_EQ(done.refused_offset, file.find(cp932("［黄")));
    const std::string utf8 = *as_utf8(file);
    const listing_conversion in_utf8 = convert_listing(utf8, encoding::utf8, true, out);
    ASSERT_EQ(in_utf8.kind, listing_conversion::refused);
    EXPECT_EQ(in_utf8.refused_offset, utf8.find("\xEF\xBC\xBB\xE9\xBB\x84"));
}

}  // namespace
}  // namespace bidloom::text
