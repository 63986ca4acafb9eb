// The preview against a real browser: every fixture's HTML (the preview's own fixtures, what 変換
// makes of the marks' fixtures, and the pages written for this comparison) laid out by headless
// Chromium in one page, character by character, and drawn by the preview's parser and by the Qt
// preview window: the same characters, in the same lines, colours, weights and sizes (each BIG 1.2
// times larger).
//
// Left out, and counted: HTML that holds block elements (P, DIV, HR, TABLE ...), which a browser
// draws as lines of their own and the preview does not, and HTML whose bytes a browser decodes
// otherwise than code page 932's character rule (a lead byte before a byte that is no second
// byte, or in the last place), where the preview keeps the two bytes as one character.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "platform/codepage/codepage.hpp"
#include "platform/preview_text/preview_text.hpp"
#include "text/characters.hpp"
#include "text/marks.hpp"
#include "text/preview.hpp"
#include "text/testing/cp932.hpp"
#include "text/testing/fixtures.hpp"

namespace bidloom::testing {
namespace {

namespace fs = std::filesystem;

struct page_case {
    std::string where;  // fixture file and line
    std::string html;   // code page 932
};

// One drawn character.
struct drawn {
    std::size_t line;
    char32_t code;
    bool bold;
    double size;  // of the page's own: 1.2 to the power of the BIG around it
    std::optional<std::uint32_t> colour;  // nothing: the page's own
};

constexpr std::uint32_t page_colour = 0x010203;  // no fixture uses it

std::optional<fs::path> find_chromium() {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path == nullptr ? "" : path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const fs::path candidate = fs::path(folder) / "chromium";
        if (!folder.empty() && fs::exists(candidate)) return candidate;
    }
    return std::nullopt;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
}

// Why the browser would draw this HTML otherwise than the preview means to; empty when it would
// not.
std::string left_out_because(std::string_view html) {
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
    const std::string l = lower(html);
    static const char* const blocks[] = {
        "p",          "div",    "hr",       "table",  "tr",  "td",        "th",
        "ul",         "ol",     "li",       "h1",     "h2",  "h3",        "center",
        "blockquote", "pre",    "dl",       "dt",     "dd",  "img",       "input",
        "button",     "select", "textarea", "iframe", "xmp", "plaintext", "listing"};
    for (const char* block : blocks) {
        for (const std::string& start : {std::string("<") + block, std::string("</") + block}) {
            for (std::size_t at = l.find(start); at != std::string::npos;
                 at = l.find(start, at + 1)) {
                const std::size_t after = at + start.size();
                if (after == l.size() ||
                    std::string_view(" \t\r\n\f/>").find(l[after]) != std::string_view::npos) {
                    return std::string("the block element ") + block;
                }
            }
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
        cases.push_back({e.file + ":" + std::to_string(e.line), html});
    }
}

std::string hex_bytes(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(c));
        out += pair;
    }
    return out;
}

// One page for every case, in code page 932 as a listing's page is: each case as the text of a
// script element of its own (its bytes in hexadecimal where it holds a NUL or a script's tag,
// which would end or change that text), parsed by the browser into a box of its own.
std::string page(const std::vector<page_case>& cases, const std::string& walker) {
    std::string out =
        "<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"shift_jis\"><style>"
        "body { margin: 0; font-size: 16px; color: #010203 }"
        "div.case { white-space: nowrap }"  // lines end only where the HTML ends them
        "</style></head><body>\n";
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const std::string& html = cases[n].html;
        const std::string id = "case" + std::to_string(n);
        if (html.find('\0') != std::string::npos ||
            lower(html).find("script") != std::string::npos) {
            out += "<script type=\"text/plain\" id=\"" + id + "\" data-hex=\"" + hex_bytes(html) +
                   "\"></script>\n";
        } else {
            out += "<script type=\"text/plain\" id=\"" + id + "\">" + html + "</script>\n";
        }
    }
    out += "<pre id=\"result\"></pre><script>" + walker + "</script></body></html>\n";
    return out;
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

// The browser decodes a few characters of code page 932 by the JIS tables (～ as U+301C, － as
// U+2212 ...), Windows by its own; both show the same character.
char32_t same_character(char32_t c) {
    const std::string_view code = platform::look_alike_code(c);
    if (code.empty()) return c;
    const std::u16string units = platform::cp932_to_utf16(code);
    return units.size() == 1 ? units[0] : c;
}

std::vector<drawn> preview_characters(std::string_view html) {
    std::vector<drawn> out;
    const auto lines = text::preview_lines(html);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        for (const text::preview_run& run : lines[n]) {
            const std::u16string units = platform::preview_run_text(run);
            for (std::size_t k = 0; k < units.size(); ++k) {
                char32_t c = units[k];
                if (c >= 0xD800 && c <= 0xDBFF && k + 1 < units.size()) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (units[++k] - 0xDC00);
                }
                out.push_back(
                    {n, same_character(c), run.style.bold, run.style.size / 16, run.style.colour});
            }
        }
    }
    return out;
}

// What the page wrote, by case.
std::map<std::size_t, std::vector<drawn>> browser_characters(const std::string& dom,
                                                             std::string& fault) {
    std::map<std::size_t, std::vector<drawn>> out;
    const std::string open = "<pre id=\"result\">";
    const std::size_t begin = dom.find(open);
    const std::size_t end = dom.find("</pre>", begin);
    if (begin == std::string::npos || end == std::string::npos) {
        fault = "the page wrote no result";
        return out;
    }
    std::stringstream lines(dom.substr(begin + open.size(), end - begin - open.size()));
    std::string line;
    while (std::getline(lines, line)) {
        std::stringstream fields(line);
        std::size_t index = 0, line_number = 0;
        std::string code, colour, weight;
        double size = 0;
        if (!(fields >> index >> line_number >> code >> colour >> weight >> size)) {
            fault = "cannot read the result line \"" + line + "\"";
            return out;
        }
        const auto rgb = static_cast<std::uint32_t>(std::stoul(colour, nullptr, 16));
        out[index].push_back({line_number,
                              same_character(static_cast<char32_t>(std::stoul(code, nullptr, 16))),
                              std::stoi(weight) >= 600, size / 16,
                              rgb == page_colour ? std::nullopt : std::optional(rgb)});
    }
    return out;
}

bool same_size(double a, double b) {
    return std::abs(a - b) < 0.001 * std::max(a, b);
}

// The characters of one line in the notation of text/fixtures/preview.txt, UTF-8.
std::string describe(const std::vector<drawn>& characters, std::size_t line) {
    std::string out;
    const drawn* previous = nullptr;
    for (const drawn& d : characters) {
        if (d.line != line) continue;
        const bool same = previous != nullptr && previous->bold == d.bold &&
                          same_size(previous->size, d.size) && previous->colour == d.colour;
        if (!same) {
            if (previous != nullptr) out += "}";
            out += "{";
            if (d.bold) out += "b,";
            const double big = std::log(d.size) / std::log(1.2);
            if (std::abs(big - std::round(big)) < 0.01) {
                if (std::lround(big) != 0) out += "big" + std::to_string(std::lround(big)) + ",";
            } else {
                out += std::to_string(d.size * 16) + "px,";
            }
            if (d.colour) {
                char hex[9];
                std::snprintf(hex, sizeof hex, "#%06X,", *d.colour);
                out += hex;
            }
            out += ":";
        }
        append_utf8(out, d.code == ' ' ? U'_' : d.code);
        previous = &d;
    }
    if (previous != nullptr) out += "}";
    return out;
}

// The first difference, described; empty where there is none. A blank's style counts too: the one
// that stays of a run decides its width (and its colour, under a line).
std::string difference(const std::vector<drawn>& preview, const std::vector<drawn>& browser) {
    for (std::size_t k = 0; k < std::max(preview.size(), browser.size()); ++k) {
        if (k >= preview.size() || k >= browser.size()) {
            return "character " + std::to_string(k) + ": " +
                   (k >= preview.size() ? "the preview ends" : "the browser ends");
        }
        const drawn& p = preview[k];
        const drawn& b = browser[k];
        const bool same = p.line == b.line && p.code == b.code && p.bold == b.bold &&
                          same_size(p.size, b.size) && p.colour == b.colour;
        if (!same) {
            return "character " + std::to_string(k) + ", line " + std::to_string(b.line) +
                   "\n    preview: " + describe(preview, p.line) +
                   "\n    browser: " + describe(browser, b.line);
        }
    }
    return {};
}

// The page's own colour and black are one colour to the Qt preview, which draws the page black.
std::vector<drawn> page_colour_as_black(std::vector<drawn> characters) {
    for (drawn& d : characters)
        if (d.colour == 0x000000) d.colour.reset();
    return characters;
}

// What the Qt preview window drew for each case, as qt_preview_characters reads it back from the
// window: one launch for every case.
std::map<std::size_t, std::vector<drawn>> qt_characters(const std::vector<page_case>& cases,
                                                        const fs::path& folder,
                                                        std::string& fault) {
    // Laid out wide enough that no line wraps, as the page lays the cases out.
    std::string command = "timeout 120 '" BIDLOOM_QT_PREVIEW_CHARACTERS "' --width 20000";
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const fs::path file = folder / (std::to_string(n) + ".html");
        std::ofstream(file, std::ios::binary) << cases[n].html;
        command += " '" + file.string() + "'";
    }
    command +=
        " > '" + (folder / "qt.txt").string() + "' 2> '" + (folder / "qt.log").string() + "'";
    std::map<std::size_t, std::vector<drawn>> out;
    if (std::system(command.c_str()) != 0) {
        fault = command + "\n" + read_file(folder / "qt.log");
        return out;
    }
    std::stringstream lines(read_file(folder / "qt.txt"));
    std::string line;
    std::size_t index = 0;
    while (std::getline(lines, line)) {
        if (line.starts_with("# ")) {
            index = std::stoul(fs::path(line.substr(2)).stem().string());
            out[index];
            continue;
        }
        // {"code":"8d4a","line":0,...,"colour":"#rrggbb","weight":700,...,"size":19.2,...}
        unsigned code = 0;
        std::size_t line_number = 0;
        unsigned colour = 0;
        int weight = 0;
        double size = 0;
        const auto field = [&line](const char* name) {
            const std::size_t at = line.find(std::string("\"") + name + "\":");
            return at == std::string::npos ? nullptr : line.c_str() + at + std::strlen(name) + 3;
        };
        const char* c = field("code");
        const char* l = field("line");
        const char* k = field("colour");
        const char* w = field("weight");
        const char* z = field("size");
        if (c == nullptr || l == nullptr || k == nullptr || w == nullptr || z == nullptr ||
            std::sscanf(c, "\"%x\"", &code) != 1 || std::sscanf(l, "%zu", &line_number) != 1 ||
            std::sscanf(k, "\"#%6x\"", &colour) != 1 || std::sscanf(w, "%d", &weight) != 1 ||
            std::sscanf(z, "%lf", &size) != 1) {
            fault = "cannot read the drawn character \"" + line + "\"";
            return out;
        }
        out[index].push_back({line_number, same_character(static_cast<char32_t>(code)),
                              weight >= 600, size / 16,
                              colour == 0 ? std::nullopt : std::optional(colour)});
    }
    return out;
}

TEST(browser, draws_every_fixture_as_the_preview_does) {
    const std::optional<fs::path> chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed";

    std::vector<page_case> all;
    add_examples(all, BIDLOOM_FIXTURES "/preview.txt", false);
    add_examples(all, BIDLOOM_FIXTURES "/marks_texts.txt", true);
    add_examples(all, BIDLOOM_FIXTURES "/marks_lines.txt", true);
    add_examples(all, BIDLOOM_BROWSER_FILES "/pages.txt", false);
    std::vector<page_case> cases;
    std::map<std::string, int> left_out;
    for (page_case& c : all) {
        const std::string reason = left_out_because(c.html);
        if (reason.empty()) {
            cases.push_back(std::move(c));
        } else {
            ++left_out[reason];
        }
    }

    const fs::path folder =
        fs::temp_directory_path() /
        ("bidloom-browser-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + std::to_string(std::rand()));
    fs::create_directories(folder);
    {
        std::ofstream out(folder / "page.html", std::ios::binary);
        out << page(cases, read_file(BIDLOOM_BROWSER_FILES "/walk.js"));
    }
    const std::string command = "timeout 120 '" + chromium->string() +
                                "' --headless --no-sandbox --disable-gpu --no-first-run "
                                "--user-data-dir='" +
                                (folder / "profile").string() + "' --dump-dom 'file://" +
                                (folder / "page.html").string() + "' > '" +
                                (folder / "dom.html").string() + "' 2> '" +
                                (folder / "chromium.log").string() + "'";
    const int status = std::system(command.c_str());
    const std::string dom = read_file(folder / "dom.html");
    std::string fault;
    const auto browser = browser_characters(dom, fault);
    ASSERT_EQ(status, 0) << command << "\n" << read_file(folder / "chromium.log");
    ASSERT_TRUE(fault.empty()) << fault << "\n" << read_file(folder / "chromium.log");

    std::size_t characters = 0;
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const std::vector<drawn> preview = preview_characters(cases[n].html);
        const auto found = browser.find(n);
        const std::vector<drawn> none;
        const std::string differs =
            difference(preview, found == browser.end() ? none : found->second);
        EXPECT_TRUE(differs.empty())
            << cases[n].where << ": " << readable(cases[n].html) << "\n  " << differs;
        characters += preview.size();
    }
    std::cout << "Compared " << cases.size() << " pieces of HTML, " << characters
              << " characters, with " << chromium->string() << ".\n";
    for (const auto& [reason, count] : left_out) {
        std::cout << "Left out " << count << " for " << reason << ".\n";
    }

    // The same pieces as the Qt preview window draws them.
    const auto qt = qt_characters(cases, folder, fault);
    ASSERT_TRUE(fault.empty()) << fault;
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const auto drawn_by_qt = qt.find(n);
        const auto found = browser.find(n);
        const std::vector<drawn> none;
        const std::string differs =
            difference(page_colour_as_black(drawn_by_qt == qt.end() ? none : drawn_by_qt->second),
                       page_colour_as_black(found == browser.end() ? none : found->second));
        EXPECT_TRUE(differs.empty())
            << cases[n].where << " in the Qt preview window: " << readable(cases[n].html) << "\n  "
            << differs;
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace bidloom::testing
