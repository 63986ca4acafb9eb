/*
 * Checks the preview document against fixture files by writing it out in a compact text notation
 * and comparing strings. An example holds the HTML first, the expected document second and, where
 * given, the expected warnings third. blocks_notation and block_notation call each other down
 * through captions and cells, and the small helpers spell colours, lengths, styles and text. A
 * property that has the value expected by default here is left out, so the fixtures name only what
 * differs. Two tests after the fixtures check the cut after a number of lines and the wording of
 * the warnings.
 */
#include "text/preview_document.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "text/testing/cp932.hpp"
#include "text/testing/fixtures.hpp"

namespace bidloom::text {
namespace {

using testing::example;
using testing::readable;
using testing::without_spaces;

// %g writes up to six significant digits without trailing zeros: 16.0 becomes 16 and
// 13.333333333333334 becomes 13.3333. From a million on it turns to an exponent, 1e+06.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The nine bytes are the #, two to four spare-free parts of six digits, and the closing null; 255
// reads #0000FF.
std::string hex(preview_colour colour) {
    char text[9];
    std::snprintf(text, sizeof text, "#%06X", colour);
    return text;
}

// A size as the fixtures write it: "big", "big2" ... for 1.2 times 16 px again and again, "small"
// ... for the other way, else its pixels.
std::string size_word(double size) {
    // Solves size = 16 * 1.2^n for n: 19.2 gives 1, 23.04 gives 2, 13.3333 (16 / 1.2) gives -1.
    const double steps = std::log(size / 16) / std::log(1.2);
    const long whole = std::lround(steps);
    // The tolerance takes up the rounding of the logarithms. Step 0 is kept out so that 16 px
    // reads "16px" and not as a word with no step; 12 px lies between two steps and reads "12px".
    if (std::abs(steps - static_cast<double>(whole)) < 1e-6 && whole != 0) {
        const std::string word = whole > 0 ? "big" : "small";
        // The sign is already in the word, so the count is written without it: -2 gives "small2",
        // while a single step has no number.
        const long count = std::abs(whole);
        return count == 1 ? word : word + std::to_string(count);
    }
    return number(size) + "px";
}

// Writes text so that it cannot be mistaken for the notation around it. Blanks become underscores
// because the expected side has its spaces removed before the comparison, and so a real underscore
// needs an escape of its own: "a b_c" reads "a_b\x5Fc".
std::string text_notation(std::string_view cp932_text) {
    std::string text;
    for (const char c : readable(cp932_text)) {
        switch (c) {
            case ' ':
                text += '_';
                break;
            case '_':
                text += "\\x5F";
                break;
            case '{':
                text += "\\x7B";
                break;
            case '}':
                text += "\\x7D";
                break;
            case '|':
                text += "\\x7C";
                break;
            case '<':
                text += "\\x3C";
                break;
            case '[':
                text += "\\x5B";
                break;
            default:
                text += c;
        }
    }
    return text;
}

// The words come in a fixed order, which the fixtures must follow: bold red text is "b,#FF0000",
// not the other way round. Each word brings its comma and the last one is dropped at the end; a
// plain style gives an empty string, by which line_notation knows to write no braces.
std::string style_notation(const preview_style& s, double base_size) {
    std::string out;
    if (s.bold) out += "b,";
    if (s.italic) out += "i,";
    if (s.underline) out += "u,";
    if (s.strike) out += "s,";
    if (s.monospace) out += "mono,";
    if (s.link) out += "link,";
    if (s.baseline == preview_baseline::super) out += "sup,";
    if (s.baseline == preview_baseline::sub) out += "sub,";
    // Sizes can come from repeated multiplication, so they are compared with a tolerance and not
    // for equality.
    if (std::abs(s.size - base_size) > 1e-9) out += size_word(s.size) + ",";
    if (s.colour) out += hex(*s.colour) + ",";
    if (s.background) out += "bg" + hex(*s.background) + ",";
    if (!s.face.empty()) out += "face=" + text_notation(s.face) + ",";
    if (!out.empty()) out.pop_back();
    return out;
}

// Writes the runs of a line one after the other, a styled one in braces behind its style: a bold
// "a" before a plain "b" reads "{b:a}b".
std::string line_notation(const preview_line& line) {
    std::string out;
    for (const preview_run& run : line) {
        std::string text;
        // An image run has character 0 and no text, so it must be asked for first; further down it
        // would pass for an empty run of text.
        if (run.image) {
            text = std::string(run.image->field ? "[FIELD" : "[IMG") + number(run.image->width) +
                   "x" + number(run.image->height) + text_notation(run.image->alt);
            text += "]";
        } else if (run.character != 0) {
            // Room for the longest code point, "<U+10FFFF>", and the closing null. Shorter codes
            // are filled up to four digits.
            char code[16];
            std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(run.character));
            text = code;
        } else {
            text = text_notation(run.text);
        }
        // 16 px is the size that goes unmentioned, the same one size_word counts its steps from.
        const std::string style = style_notation(run.style, 16);
        out += style.empty() ? text : "{" + style + ":" + text + "}";
    }
    return out;
}

std::string align_word(preview_align align) {
    switch (align) {
        case preview_align::center:
            return "center";
        case preview_align::right:
            return "right";
        case preview_align::justify:
            return "justify";
        default:
            return "left";
    }
}

std::string marker_word(preview_marker marker) {
    switch (marker) {
        case preview_marker::disc:
            return "disc";
        case preview_marker::circle:
            return "circle";
        case preview_marker::square:
            return "square";
        case preview_marker::decimal:
            return "1.";
        case preview_marker::lower_alpha:
            return "a.";
        case preview_marker::upper_alpha:
            return "A.";
        case preview_marker::lower_roman:
            return "i.";
        case preview_marker::upper_roman:
            return "I.";
        default:
            return "none";
    }
}

// Gives an empty string for a length that was not set. The callers ask for the unit first, so
// "width=" never stands without a value.
std::string length_word(const preview_length& l) {
    if (l.in == preview_length::unit::pixels) return number(l.value);
    if (l.in == preview_length::unit::percent) return number(l.value) + "%";
    return "";
}

// The comma after the last part is overwritten by the closing bracket: "center" and "pre" give
// "(center,pre)". The early return keeps that from happening to the opening bracket when there are
// no parts.
std::string attributes(const std::vector<std::string>& parts) {
    if (parts.empty()) return "";
    std::string out = "(";
    for (const std::string& p : parts) out += p + ",";
    out.back() = ')';
    return out;
}

std::string lines_of(const preview_block& b) {
    if (b.first_line == 1 && b.last_line == 1) return "";
    if (b.first_line == b.last_line) return "@" + std::to_string(b.first_line);
    return "@" + std::to_string(b.first_line) + "-" + std::to_string(b.last_line);
}

// Declared ahead because a table holds blocks in its caption and cells, so the two functions need
// each other.
std::string blocks_notation(const std::vector<preview_block>& blocks);

std::string block_notation(const preview_block& b) {
    std::vector<std::string> parts;
    if (b.is == preview_block::kind::paragraph) {
        const preview_paragraph& p = b.paragraph;
        if (p.align != preview_align::left) parts.push_back(align_word(p.align));
        if (p.indent != 0) parts.push_back("indent=" + number(p.indent));
        if (p.right_indent != 0) parts.push_back("right=" + number(p.right_indent));
        // Both values are written as soon as one of them is not zero: 16 before and none after
        // reads "space=16/0".
        if (p.space_before != 0 || p.space_after != 0) {
            parts.push_back("space=" + number(p.space_before) + "/" + number(p.space_after));
        }
        if (p.preformatted) parts.push_back("pre");
        if (p.background) parts.push_back("bg" + hex(*p.background));
        if (p.marker != preview_marker::none) {
            // The number follows the marker's word, so the third item of a decimal list reads
            // "1.3" and of a lower_alpha list "a.3". The comparison relies on the markers without
            // numbers being declared before decimal in the enumeration. A number of 0 is not
            // written.
            parts.push_back(marker_word(p.marker) +
                            (p.marker_number != 0 && p.marker >= preview_marker::decimal
                                 ? std::to_string(p.marker_number)
                                 : ""));
        }
        std::string out = "P" + lines_of(b) + attributes(parts) + "{";
        for (std::size_t n = 0; n < p.lines.size(); ++n) {
            if (n > 0) out += "|";
            out += line_notation(p.lines[n]);
        }
        return out + "}";
    }
    if (b.is == preview_block::kind::rule) {
        const preview_rule& r = b.rule;
        // A rule that is centred, 2 high, shaded and without width, colour or indent reads plain
        // "HR".
        if (r.align != preview_align::center) parts.push_back(align_word(r.align));
        if (r.width.in != preview_length::unit::none)
            parts.push_back("width=" + length_word(r.width));
        if (r.size != 2) parts.push_back("size=" + number(r.size));
        if (!r.shade) parts.push_back("noshade");
        if (r.colour) parts.push_back(hex(*r.colour));
        if (r.indent != 0) parts.push_back("indent=" + number(r.indent));
        return "HR" + lines_of(b) + attributes(parts);
    }
    // What is neither a paragraph nor a rule is taken for a table. at() throws if the block holds
    // none, which fails the test instead of reading past the end.
    const preview_table& t = b.table.at(0);
    if (t.align != preview_align::left) parts.push_back(align_word(t.align));
    if (t.border != 0) parts.push_back("border=" + std::to_string(t.border));
    if (t.padding != 1) parts.push_back("padding=" + number(t.padding));
    if (t.spacing != 2) parts.push_back("spacing=" + number(t.spacing));
    if (t.width.in != preview_length::unit::none) parts.push_back("width=" + length_word(t.width));
    if (t.background) parts.push_back("bg" + hex(*t.background));
    if (t.border_colour) parts.push_back("border" + hex(*t.border_colour));
    if (t.indent != 0) parts.push_back("indent=" + number(t.indent));
    std::string out = "TABLE" + lines_of(b) + attributes(parts) + "{";
    // The caption stands inside the table's braces, ahead of the rows, wherever the HTML has it.
    if (!t.caption.empty()) out += "CAPTION{" + blocks_notation(t.caption) + "}";
    for (const preview_row& row : t.rows) {
        out += "ROW{";
        for (const preview_cell& cell : row.cells) {
            // Left and middle are the alignments that go unmentioned, and spans of 1 as well, so
            // an ordinary cell is just "CELL{...}".
            std::vector<std::string> c;
            if (cell.header) c.push_back("th");
            if (cell.column_span != 1) c.push_back("colspan=" + std::to_string(cell.column_span));
            if (cell.row_span != 1) c.push_back("rowspan=" + std::to_string(cell.row_span));
            if (cell.align != preview_align::left) c.push_back(align_word(cell.align));
            if (cell.vertical_align == preview_vertical_align::top) c.push_back("top");
            if (cell.vertical_align == preview_vertical_align::bottom) c.push_back("bottom");
            if (cell.vertical_align == preview_vertical_align::baseline) c.push_back("baseline");
            if (cell.background) c.push_back("bg" + hex(*cell.background));
            if (cell.width.in != preview_length::unit::none)
                c.push_back("width=" + length_word(cell.width));
            if (cell.height.in != preview_length::unit::none)
                c.push_back("height=" + length_word(cell.height));
            if (cell.no_wrap) c.push_back("nowrap");
            out += "CELL" + attributes(c) + "{" + blocks_notation(cell.blocks) + "}";
        }
        out += "}";
    }
    return out + "}";
}

std::string blocks_notation(const std::vector<preview_block>& blocks) {
    std::string out;
    for (const preview_block& b : blocks) out += block_notation(b);
    return out;
}

// Writes each warning as line, kind and subject with colons between, and a semicolon between
// warnings: "6:unknown_colour:bleu". A warning without a subject ends after its kind.
std::string warnings_notation(const std::vector<preview_warning>& warnings) {
    std::string out;
    // Indexed by the value of the enumerator, so the names must stand in the order of
    // preview_warning::kind. A kind added there needs its name here at the same place, or the
    // lookup goes wrong or past the end.
    static const char* const kinds[] = {"left_open",        "hides_text",     "moved_out_of_table",
                                        "unknown_tag",      "unknown_colour", "became_reference",
                                        "over_colour_limit"};
    for (const preview_warning& w : warnings) {
        if (!out.empty()) out += ";";
        out += std::to_string(w.line) + ":" + kinds[static_cast<int>(w.is)];
        if (!w.subject.empty()) out += ":" + text_notation(w.subject);
    }
    return out;
}

// Runs are never empty, and two neighbouring runs of text differ in style.
void expect_runs_well_formed(const std::vector<preview_block>& blocks, const example& e) {
    for (const preview_block& b : blocks) {
        // Captions and cells hold blocks of their own and are checked by the same rules, to any
        // depth of nested tables.
        if (b.is == preview_block::kind::table) {
            expect_runs_well_formed(b.table[0].caption, e);
            for (const preview_row& row : b.table[0].rows) {
                for (const preview_cell& cell : row.cells) expect_runs_well_formed(cell.blocks, e);
            }
        }
        for (const preview_line& line : b.paragraph.lines) {
            for (std::size_t k = 0; k < line.size(); ++k) {
                const preview_run& run = line[k];
                const bool text = run.character == 0 && !run.image;
                // Works in both directions: a run of text must have bytes, and a run that is an
                // image or a single character must have none.
                EXPECT_EQ(text, !run.text.empty()) << e.file << ":" << e.line;
                // Only direct neighbours count. In one style, text, a character by its code and
                // text again are three runs, since the character cannot be joined to the bytes
                // beside it; two runs of text in one style should have become one in
                // inline_builder::append.
                if (k > 0 && text && line[k - 1].character == 0 && !line[k - 1].image) {
                    EXPECT_NE(run.style, line[k - 1].style) << e.file << ":" << e.line;
                }
            }
        }
    }
}

class PreviewDocument : public ::testing::TestWithParam<example> {};

// Each example: the HTML, the document in the notation of the files, and where the file gives
// them, the warnings.
TEST_P(PreviewDocument, IsWhatABrowserLaysOut) {
    const example& e = GetParam();
    // ASSERT and not EXPECT: the test must stop here, as the next lines read the second section.
    ASSERT_GE(e.sections.size(), 2u) << e.file << ":" << e.line;
    const preview_document document = preview_document_of(e.sections[0]);
    const std::string got = blocks_notation(document.blocks);
    // Lets the fixtures spread the notation out with spaces; a blank that matters is written as an
    // underscore.
    const std::string expected = without_spaces(e.readable_sections[1]);
    // Both sides go through the same conversion before they are compared, while the message shows
    // them in readable form.
    EXPECT_EQ(testing::cp932(got), testing::cp932(expected))
        << e.file << ":" << e.line << "\n  HTML:     " << e.readable_sections[0]
        << "\n  got:      " << got << "\n  expected: " << expected;
    // An example without a third section says nothing about warnings, so those it causes do not
    // fail it.
    if (e.sections.size() >= 3) {
        const std::string got_warnings = warnings_notation(document.warnings);
        const std::string expected_warnings = without_spaces(e.readable_sections[2]);
        EXPECT_EQ(testing::cp932(got_warnings), testing::cp932(expected_warnings))
            << e.file << ":" << e.line << " (warnings)\n  HTML:     " << e.readable_sections[0]
            << "\n  got:      " << got_warnings << "\n  expected: " << expected_warnings;
    }
    expect_runs_well_formed(document.blocks, e);
}

// Reads the fixture files while GoogleTest registers the tests, before the first one runs; each
// example becomes a test of its own.
std::vector<example> document_examples() {
    std::vector<example> all;
    for (const char* file : {"/preview_inline.txt", "/preview_blocks.txt", "/preview_tables.txt",
                             "/preview_warnings.txt"}) {
        const std::vector<example> some =
            testing::load_examples(std::string(BIDLOOM_FIXTURES) + file);
        all.insert(all.end(), some.begin(), some.end());
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Examples, PreviewDocument, ::testing::ValuesIn(document_examples()),
                         [](const auto& case_info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names and wants each one unique. Hence the replaced characters,
                             // preview_inline.txt becoming preview_inline_txt, and the file in
                             // front of the example's own name.
                             std::string name = case_info.param.file;
                             for (char& c : name) {
                                 if (c == '.' || c == '-') c = '_';
                             }
                             return name + "_" + testing::example_name(case_info.param);
                         });

}  // namespace
}  // namespace bidloom::text

namespace bidloom::text {
namespace {

// A long listing is laid out up to the lines asked for; the rest is counted, a last line that
// holds nothing not among them.
TEST(PreviewDocumentCut, LaysOutTheFirstLinesAndCountsTheRest) {
    const std::string html =
        "<B>a<BR>\r\nb<BR>\r\n<TABLE><TR><TD>c<BR>\r\nd</TABLE><BR>\r\ne<BR>\r\n";
    const preview_document whole = preview_document_of(html);
    EXPECT_EQ(whole.lines_left_out, 0u);
    const preview_document first = preview_document_of(html, 2);
    EXPECT_EQ(first.lines_left_out, 3u);
    // The same two lines cut off by hand. Blocks and warnings must agree with the limited call, so
    // nothing from the lines left out may show, and the open <B> is reported alike in both.
    const preview_document alone = preview_document_of(html.substr(0, html.find("<TABLE>")));
    EXPECT_EQ(first.blocks, alone.blocks);
    EXPECT_EQ(first.warnings, alone.warnings);
    ASSERT_EQ(first.blocks.size(), 1u);
    EXPECT_EQ(first.blocks[0].paragraph.lines.size(), 2u);
    // A limit equal to the count leaves nothing out, which shows that the empty sixth line is not
    // counted.
    EXPECT_EQ(preview_document_of(html, 5).lines_left_out, 0u);
    EXPECT_EQ(preview_document_of(html, 0).blocks.size(), 0u);
    EXPECT_EQ(preview_document_of(html, 0).lines_left_out, 5u);
    // What it left out is counted in the line the preview draws under it.
    EXPECT_EQ(preview_left_out_text(3), testing::cp932("（この後の 3 行は表示していません）"));
}

// Each warning as the preview lists it: its line, then what the buyer will see.
TEST(PreviewWarningText, NamesTheLineAndWhatTheBuyerSees) {
    using kind = preview_warning::kind;
    const struct {
        preview_warning warning;
        const char* text;
    } cases[] = {
        {{2, kind::left_open, "<S>"}, "2行目：<S> が閉じられていません。説明の最後まで続きます。"},
        {{3, kind::hides_text, "<!--"}, "3行目：<!-- のため、後ろの文字が表示されません。"},
        {{4, kind::moved_out_of_table, "<BR>"},
         "4行目：表のセルの外の <BR> は、表の前に表示されます。"},
        {{5, kind::unknown_tag, "<M>"},
         "5行目：<M> はブラウザーが知らないタグです。表示されません。"},
        {{6, kind::unknown_colour, "bleu"},
         "6行目：色の名前 bleu をブラウザーは知りません。別の色になります。"},
        {{7, kind::became_reference, "&copy"},
         "7行目：&copy は文字参照として読まれ、別の文字になります。"},
        {{18, kind::over_colour_limit, ""}, "18行目：［色～］が６個以上あります。変換できません。"},
    };
    for (const auto& c : cases) {
        // The expected wording is kept readable above and converted here, because
        // preview_warning_text answers in code page 932.
        EXPECT_EQ(preview_warning_text(c.warning), testing::cp932(c.text)) << c.text;
    }
}

}  // namespace
}  // namespace bidloom::text
