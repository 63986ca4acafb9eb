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
// The Qt preview window is compared too, on the HTML without block elements that it draws today
// (qt_preview_lines); each window layer plugs in its own reader of what it draws (drawn.hpp).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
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

struct page_case {
    std::string where;     // fixture file and line
    std::string html;      // code page 932
    bool listing = false;  // written as a seller writes one
};

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
}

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
// The Qt preview window of today, which draws lines without blocks.

bool has_block_elements(std::string_view html) {
    const std::string l = lower(html);
    static const char* const blocks[] = {
        "p",        "div",       "hr",      "table",   "tr",      "td",       "th",
        "ul",       "ol",        "li",      "h1",      "h2",      "h3",       "h4",
        "h5",       "h6",        "dl",      "dt",      "dd",      "center",   "blockquote",
        "pre",      "img",       "input",   "button",  "select",  "textarea", "iframe",
        "xmp",      "plaintext", "listing", "address", "caption", "marquee",  "form",
        "template", "title"};
    for (const char* block : blocks) {
        for (const std::string& start : {std::string("<") + block, std::string("</") + block}) {
            for (std::size_t at = l.find(start); at != std::string::npos;
                 at = l.find(start, at + 1)) {
                const std::size_t after = at + start.size();
                if (after == l.size() ||
                    std::string_view(" \t\r\n\f/>").find(l[after]) != std::string_view::npos) {
                    return true;
                }
            }
        }
    }
    // What it does not draw yet.
    for (const char* inline_element :
         {"<i",   "<u",    "<s",         "<em",        "<a ",     "<small", "<sup",  "<sub",
          "<tt",  "<code", "<kbd",       "<samp",      "<strong", "<ins",   "<del",  "<cite",
          "<var", "<dfn",  "<font size", "<font face", "style=",  "<h",     "<mark", "<abbr"}) {
        if (l.find(inline_element) != std::string::npos) return true;
    }
    return false;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::vector<char32_t> code_points(std::string_view utf8) {
    std::vector<char32_t> out;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : static_cast<char32_t>(lead & (0x7Fu >> length));
        for (std::size_t k = 1; k < length && at + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[at + k]) & 0x3F);
        out.push_back(c);
        at += length;
    }
    return out;
}

// A JSON string from `at` (its opening quote) on, as UTF-8; `at` moves past its closing quote.
std::string json_string(std::string_view json, std::size_t& at) {
    std::string out;
    for (++at; at < json.size() && json[at] != '"'; ++at) {
        // A backslash takes the next character as it is, or four hexadecimal digits after a u.
        if (json[at] == '\\' && json[++at] == 'u') {
            append_utf8(out, static_cast<char32_t>(
                                 std::stoul(std::string(json.substr(at + 1, 4)), nullptr, 16)));
            at += 4;
        } else {
            out += json[at];
        }
    }
    ++at;
    return out;
}

// What the Qt preview window drew for each case, as qt_preview_lines reads it back from the
// window: one launch for every case.
std::map<std::size_t, drawn_listing> qt_characters(const std::vector<page_case>& cases,
                                                   const fs::path& folder, std::string& fault) {
    std::string command = "timeout 120 '" BIDLOOM_QT_PREVIEW_LINES "'";
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const fs::path file = folder / (std::to_string(n) + ".html");
        std::ofstream(file, std::ios::binary) << cases[n].html;
        command += " '" + file.string() + "'";
    }
    command +=
        " > '" + (folder / "qt.txt").string() + "' 2> '" + (folder / "qt.log").string() + "'";
    std::map<std::size_t, drawn_listing> out;
    if (std::system(command.c_str()) != 0) {
        fault = command + "\n" + read_file(folder / "qt.log");
        return out;
    }
    std::stringstream lines(read_file(folder / "qt.txt"));
    std::string line;
    std::size_t index = 0, line_number = 0;
    while (std::getline(lines, line)) {
        if (line.starts_with("# ")) {
            index = std::stoul(fs::path(line.substr(2)).stem().string());
            line_number = 0;
            out[index];
            continue;
        }
        // [{"text":"...","colour":"#rrggbb","weight":700,"size":19.2},...]
        for (std::size_t at = line.find("{\"text\":"); at != std::string::npos;
             at = line.find("{\"text\":", at)) {
            at += 8;
            const std::string text = json_string(line, at);
            unsigned colour = 0;
            int weight = 0;
            double size = 0;
            if (std::sscanf(line.c_str() + at, ",\"colour\":\"#%6x\",\"weight\":%d,\"size\":%lf",
                            &colour, &weight, &size) != 3) {
                fault = "cannot read the drawn line \"" + line + "\"";
                return out;
            }
            for (const char32_t c : code_points(text)) {
                drawn_character d;
                d.line = line_number;
                d.code = same_character(c);
                d.weight = weight;
                d.size = size;
                if (colour != 0) d.colour = colour;
                out[index].push_back(d);
            }
        }
        ++line_number;
    }
    return out;
}

// The page's own colour and black are one colour to the Qt preview, which draws the page black.
drawn_listing page_colour_as_black(drawn_listing characters) {
    for (drawn_character& d : characters) {
        if (d.colour == 0x000000) d.colour.reset();
    }
    return characters;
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

    // The Qt preview window of today, on what it draws: HTML without blocks and new elements.
    std::vector<page_case> lines_only;
    std::vector<std::size_t> lines_only_index;
    for (std::size_t n = 0; n < cases.size(); ++n) {
        if (!has_block_elements(cases[n].html)) {
            lines_only.push_back(cases[n]);
            lines_only_index.push_back(n);
        }
    }
    const temporary_folder folder;
    const auto qt = qt_characters(lines_only, folder.path(), fault);
    ASSERT_TRUE(fault.empty()) << fault;
    for (std::size_t k = 0; k < lines_only.size(); ++k) {
        const auto found = qt.find(k);
        const drawn_listing none;
        std::string difference;
        const agreement a = compare(page_colour_as_black(browser[lines_only_index[k]]),
                                    page_colour_as_black(found == qt.end() ? none : found->second),
                                    0.001, &difference);
        // What it reads back: text, lines, colour, weight and size.
        for (const std::size_t property : {0u, 1u, 2u, 3u, 7u}) {
            EXPECT_EQ(a.listings_agreeing[property], 1u)
                << lines_only[k].where
                << " in the Qt preview window: " << readable(lines_only[k].html) << "\n  "
                << difference;
        }
    }
}

}  // namespace
}  // namespace bidloom::testing
