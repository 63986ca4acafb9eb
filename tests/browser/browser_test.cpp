// The preview against a real browser: every fixture's HTML (the preview's own fixtures, what 変換
// makes of the marks' fixtures, the pages of every element and the listings written the way
// sellers write them) laid out by headless Chromium in one page, character by character, and set
// beside the preview's document: text, line and table cell, colour, weight, slant, underline,
// strike-through, size and alignment. The seller's listings are laid out once more 375 CSS pixels
// wide, as a phone's browser lays them out: every line end of the document is one there too.
//
// Left out, and counted: HTML whose bytes a browser decodes otherwise than code page 932's
// character rule (a lead byte before a byte that is no second byte, or in the last place), where
// the preview keeps the two bytes as one character.
//
// The Qt preview window is compared too, on every piece of HTML, as its reader reads back what it
// drew (qt_preview_characters, drawn.hpp), and in its phone width beside Chromium in a phone's.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "tests/browser/drawn.hpp"
#include "text/characters.hpp"
#include "text/marks.hpp"
#include "text/preview_document.hpp"
#include "text/testing/cp932.hpp"
#include "text/testing/fixtures.hpp"

namespace bidloom::testing {
namespace {

namespace fs = std::filesystem;

// What a page without a style sheet of its own leaves around its content (the body's margin).
constexpr int page_margin = 8;

struct page_case {
    std::string where;     // fixture file and line
    std::string html;      // code page 932
    bool listing = false;  // written as a seller writes one
    // Qt's preview breaks the lines otherwise than Chromium at the phone's width (the example's
    // second section says so, and why).
    bool qt_breaks_otherwise = false;
};

// Why the browser would decode this HTML otherwise than the preview; empty when it would not.
std::string decoded_otherwise(std::string_view html) {
    for (std::size_t at = 0; at < html.size(); ++at) {
        const auto byte = static_cast<unsigned char>(html[at]);
        if (text::is_lead_byte(byte)) {
            const auto second = at + 1 < html.size() ? static_cast<unsigned char>(html[at + 1]) : 0;
            if (!((second >= 0x40 && second <= 0x7E) || (second >= 0x80 && second <= 0xFC))) {
                return "a lead byte without its second byte";
            }
            ++at;
        } else if (byte == 0x80 || byte == 0xA0 || byte >= 0xFD) {
            return "a byte that is no character of code page 932";
        }
    }
    return {};
}

void add_examples(std::vector<page_case>& cases, const std::string& file, bool convert) {
    for (const example& e : load_examples(file)) {
        if (e.sections.empty()) continue;
        std::string html = e.sections[0];
        if (convert) {
            const text::marks_outcome outcome = text::convert_marks(html);
            const auto* converted = std::get_if<text::converted_marks>(&outcome);
            if (converted == nullptr) continue;  // refused: the box keeps its text, no new HTML
            html = converted->changed ? converted->result : converted->source;
        }
        cases.push_back({e.file + ":" + std::to_string(e.line), html, false});
    }
}

// ---------------------------------------------------------------------------------------------
// The Qt preview window, as its reader (qt_preview_characters) reads back what it drew.

// What a window layer's reader (drawn.hpp) read back from its preview for each piece of HTML, one
// launch for them all: as wide as it takes for no line to wrap (as the page lays the pieces out),
// or in its phone width. `reader` is the command that starts it.
std::map<std::size_t, drawn_listing> reader_characters(const std::string& reader,
                                                       const std::vector<std::string>& html,
                                                       bool phone, const fs::path& folder,
                                                       std::string& fault) {
    std::string command = "timeout 900 " + reader;
    command += phone ? " --phone" : " --width 30000";
    for (std::size_t n = 0; n < html.size(); ++n) {
        const fs::path file = folder / (std::to_string(n) + ".html");
        std::ofstream(file, std::ios::binary) << html[n];
        command += " '" + file.string() + "'";
    }
    command += " > '" + (folder / "drawn.txt").string() + "' 2> '" +
               (folder / "reader.log").string() + "'";
    if (std::system(command.c_str()) != 0) {
        fault = command.substr(0, 300) + "\n" + read_file(folder / "reader.log");
        return {};
    }
    return read_drawn(read_file(folder / "drawn.txt"), fault);
}

std::map<std::size_t, drawn_listing> qt_characters(const std::vector<std::string>& html, bool phone,
                                                   const fs::path& folder, std::string& fault) {
    return reader_characters("'" BIDLOOM_QT_PREVIEW_CHARACTERS "'", html, phone, folder, fault);
}

// Whether a table of the blocks has a caption, whose lines the Win32 preview draws before the table
// where no message of the rich edit control tells them from the lines before them.
bool has_caption(const std::vector<text::preview_block>& blocks) {
    for (const text::preview_block& block : blocks) {
        for (const text::preview_table& table : block.table) {
            if (!table.caption.empty()) return true;
            for (const text::preview_row& row : table.rows) {
                for (const text::preview_cell& cell : row.cells) {
                    if (has_caption(cell.blocks)) return true;
                }
            }
        }
    }
    return false;
}

// The Win32 reader, under Wine, where the Windows build and Wine are there (scripts/test builds
// the Windows preset before it runs these tests, with a Wine prefix and a display of its own).
std::optional<std::string> win32_reader() {
    const fs::path reader = BIDLOOM_WIN32_PREVIEW_CHARACTERS;
    if (!fs::exists(reader) || std::getenv("DISPLAY") == nullptr ||
        std::system("command -v wine > /dev/null 2>&1") != 0)
        return std::nullopt;
    return "wine '" + reader.string() + "'";
}

// ---------------------------------------------------------------------------------------------

TEST(browser, lays_out_every_listing_as_chromium_does) {
    std::vector<page_case> all;
    for (const char* fixture : {"/preview.txt", "/preview_inline.txt", "/preview_blocks.txt",
                                "/preview_tables.txt", "/preview_warnings.txt"}) {
        add_examples(all, BIDLOOM_FIXTURES + std::string(fixture), false);
    }
    add_examples(all, BIDLOOM_FIXTURES "/marks_texts.txt", true);
    add_examples(all, BIDLOOM_FIXTURES "/marks_lines.txt", true);
    add_examples(all, BIDLOOM_BROWSER_FILES "/pages.txt", false);
    add_examples(all, BIDLOOM_BROWSER_FILES "/elements.txt", false);
    std::vector<page_case> listings;
    add_examples(listings, BIDLOOM_BROWSER_FILES "/listings.txt", false);
    ASSERT_EQ(listings.size(), seller_listings().size());
    ASSERT_GE(listings.size(), 40u);
    for (page_case& c : listings) c.listing = true;
    all.insert(all.end(), listings.begin(), listings.end());
    // Long ones, whose lines wrap at a phone's width, for the window layers' phone width.
    std::vector<page_case> long_listings;
    for (const example& e : load_examples(BIDLOOM_BROWSER_FILES "/phone_listings.txt")) {
        long_listings.push_back({e.file + ":" + std::to_string(e.line), e.sections.at(0), false,
                                 e.sections.size() > 1});
    }
    all.insert(all.end(), long_listings.begin(), long_listings.end());

    std::vector<page_case> cases;
    std::map<std::string, int> left_out;
    for (page_case& c : all) {
        const std::string reason = decoded_otherwise(c.html);
        if (reason.empty()) {
            cases.push_back(std::move(c));
        } else {
            ++left_out[reason];
        }
    }
    // The listings at the phone's width, after the rest.
    std::vector<std::string> html;
    std::vector<int> widths;
    for (const page_case& c : cases) {
        html.push_back(c.html);
        widths.push_back(0);
    }
    for (const page_case& c : listings) {
        html.push_back(c.html);
        widths.push_back(phone_width);
    }
    std::string fault;
    const std::vector<drawn_listing> browser = chromium_layout(html, widths, fault);
    if (fault == "chromium is not installed") GTEST_SKIP() << fault;
    ASSERT_TRUE(fault.empty()) << fault;

    agreement everything;
    agreement sellers;
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const drawn_listing drawn = drawn_of(text::preview_document_of(cases[n].html));
        std::string difference;
        const agreement a = compare(browser[n], drawn, 0.001, &difference);
        everything.add(a);
        if (cases[n].listing) sellers.add(a);
        EXPECT_EQ(a.listings_agreeing_in_all, 1u)
            << cases[n].where << ": " << readable(cases[n].html) << "\n  " << difference;
    }
    std::cout << "The preview's document against " << cases.size()
              << " pieces of HTML laid out by Chromium:\n"
              << everything.table() << "of which the " << listings.size()
              << " listings written as sellers write them:\n"
              << sellers.table();
    for (const auto& [reason, count] : left_out) {
        std::cout << "Left out " << count << " for " << reason << ".\n";
    }

    // At the phone's width every line end of the document is one in the browser too, in the same
    // cell, and the characters are the same.
    for (std::size_t k = 0; k < listings.size(); ++k) {
        const drawn_listing& wrapped = browser[cases.size() + k];
        const drawn_listing drawn = drawn_of(text::preview_document_of(listings[k].html));
        ASSERT_EQ(wrapped.size(), drawn.size()) << listings[k].where << " at the phone's width";
        std::map<std::string, std::pair<std::size_t, std::size_t>> last;  // drawn, wrapped line
        for (std::size_t c = 0; c < drawn.size(); ++c) {
            ASSERT_EQ(wrapped[c].cell, drawn[c].cell) << listings[k].where;
            const auto found = last.find(drawn[c].cell);
            if (found != last.end() && drawn[c].line > found->second.first) {
                EXPECT_GT(wrapped[c].line, found->second.second)
                    << listings[k].where << ": a line end of the document is none at "
                    << phone_width << " px";
            }
            last[drawn[c].cell] = {drawn[c].line, wrapped[c].line};
        }
    }

    // The Qt preview window, on every piece of HTML, and on the listings in its phone width
    // beside Chromium in a phone's: 375 pixels less the page's margins.
    std::vector<std::string> pieces;
    pieces.reserve(cases.size());
    for (const page_case& c : cases) pieces.push_back(c.html);
    std::vector<page_case> phone_cases = listings;
    phone_cases.insert(phone_cases.end(), long_listings.begin(), long_listings.end());
    std::vector<std::string> listing_html;
    listing_html.reserve(phone_cases.size());
    for (const page_case& c : phone_cases) listing_html.push_back(c.html);
    const temporary_folder folder;
    const auto qt = qt_characters(pieces, false, folder.path(), fault);
    ASSERT_TRUE(fault.empty()) << fault;
    agreement qt_everything;
    agreement qt_sellers;
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const auto found = qt.find(n);
        std::string difference;
        const agreement a = compare(browser[n], found == qt.end() ? drawn_listing{} : found->second,
                                    0.001, &difference);
        qt_everything.add(a);
        if (cases[n].listing) qt_sellers.add(a);
        EXPECT_EQ(a.listings_agreeing_in_all, 1u)
            << cases[n].where << " in the Qt preview window: " << readable(cases[n].html) << "\n  "
            << difference;
    }
    const std::vector<int> phones(phone_cases.size(), phone_width - 2 * page_margin);
    const std::vector<drawn_listing> on_phone = chromium_layout(listing_html, phones, fault);
    ASSERT_TRUE(fault.empty()) << fault;
    const temporary_folder phone_folder;
    const auto qt_phone = qt_characters(listing_html, true, phone_folder.path(), fault);
    ASSERT_TRUE(fault.empty()) << fault;
    agreement qt_phones;
    for (std::size_t k = 0; k < phone_cases.size(); ++k) {
        const auto found = qt_phone.find(k);
        std::string difference;
        const agreement a =
            compare(on_phone[k], found == qt_phone.end() ? drawn_listing{} : found->second, 0.001,
                    &difference);
        qt_phones.add(a);
        if (phone_cases[k].qt_breaks_otherwise) {
            // Every property but the lines.
            for (std::size_t property = 0; property < agreement::count; ++property) {
                if (property == 1) continue;
                EXPECT_EQ(a.listings_agreeing[property], 1u)
                    << phone_cases[k].where << " in the Qt preview window at the phone's width: "
                    << readable(phone_cases[k].html) << "\n  " << difference;
            }
            continue;
        }
        EXPECT_EQ(a.listings_agreeing_in_all, 1u)
            << phone_cases[k].where
            << " in the Qt preview window at the phone's width: " << readable(phone_cases[k].html)
            << "\n  " << difference;
    }
    std::cout << "The Qt preview window against the same " << cases.size() << " pieces:\n"
              << qt_everything.table() << "of which the " << listings.size() << " listings:\n"
              << qt_sellers.table() << "and the " << phone_cases.size()
              << " listings, long ones among them, in its phone width (" << phone_width
              << " pixels) against Chromium in a phone's:\n"
              << qt_phones.table();

    // The Win32 preview window the same way, as its reader reads its rich edit control under
    // Wine. What Wine's rich edit cannot draw as a browser does is counted, not failed: sizes
    // come in half points (within 10 % of the browser's, not to the pixel); a caption is a line
    // before its table outside any cell; the lines of a cell wrap where the preview's own
    // measure of their width says. The text, in order and in its cells, and the alignment of
    // every character are the browser's on every piece without a caption.
    const std::optional<std::string> reader = win32_reader();
    if (!reader) {
        std::cout << "The Win32 preview window is not compared: no Windows build or no Wine.\n";
        return;
    }
    const temporary_folder win32_folder;
    const auto win32 = reader_characters(*reader, pieces, false, win32_folder.path(), fault);
    ASSERT_TRUE(fault.empty()) << fault;
    const temporary_folder win32_phone_folder;
    const auto win32_phone =
        reader_characters(*reader, listing_html, true, win32_phone_folder.path(), fault);
    ASSERT_TRUE(fault.empty()) << fault;
    agreement win32_everything;
    agreement win32_sellers;
    agreement win32_within;
    std::map<std::string, std::size_t> first_differences;
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const auto found = win32.find(n);
        const drawn_listing& drawn = found == win32.end() ? drawn_listing{} : found->second;
        std::string difference;
        const agreement a = compare(browser[n], drawn, 0.001, &difference);
        win32_everything.add(a);
        if (cases[n].listing) win32_sellers.add(a);
        win32_within.add(compare(browser[n], drawn, 0.1, nullptr));
        if (!difference.empty()) ++first_differences[difference.substr(0, difference.find(':'))];
        if (has_caption(text::preview_document_of(cases[n].html).blocks)) continue;
        EXPECT_EQ(a.listings_agreeing[0], 1u)
            << cases[n].where << " in the Win32 preview window: " << readable(cases[n].html)
            << "\n  " << difference;
        EXPECT_EQ(a.listings_agreeing[8], 1u)
            << cases[n].where
            << " aligned otherwise in the Win32 preview window: " << readable(cases[n].html)
            << "\n  " << difference;
    }
    agreement win32_phones;
    for (std::size_t k = 0; k < phone_cases.size(); ++k) {
        const auto found = win32_phone.find(k);
        win32_phones.add(compare(on_phone[k],
                                 found == win32_phone.end() ? drawn_listing{} : found->second,
                                 0.001, nullptr));
    }
    std::cout << "The Win32 preview window (Wine's rich edit) against the same " << cases.size()
              << " pieces:\n"
              << win32_everything.table() << "of which the " << listings.size() << " listings:\n"
              << win32_sellers.table() << "sizes within 10 %:\n"
              << win32_within.table() << "and the " << phone_cases.size()
              << " listings in its phone width against Chromium in a phone's:\n"
              << win32_phones.table();
    for (const auto& [property, count] : first_differences) {
        std::cout << count << " pieces differ first in " << property << ".\n";
    }
}

}  // namespace
}  // namespace bidloom::testing
