// The preview's parser on any text:
// - its runs are never empty, a run from a reference holds one scalar value beyond ASCII, two
//   neighbouring runs of text differ in style, and a style comes only from tags the text holds;
// - blanks are collapsed: none starts or ends a line, no two follow each other;
// - on the text with every "<" taken out but those of "<BR>", there is one line more than "<BR>"
//   tags, no style at all, and every character that is not a blank comes out, in order;
// - the bytes, read as a list of B, BIG, FONT and BR tags and text, give the styles that the
//   plain reading of HTML's rules gives (an explicit stack of open elements and list of active
//   formatting elements, reconstruction and the adoption agency, walked element by element);
// - the document: runs well formed in every paragraph and cell, sizes and colours in range, every
//   block and warning at a line of the HTML, warnings in the order of their lines, each with its
//   text; and the document of the first lines of the HTML is the document of that part alone.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/characters.hpp"
#include "text/fuzz/fuzz_check.hpp"
#include "text/preview.hpp"
#include "text/preview_document.hpp"

namespace {

using namespace bidloom;
using text::preview_line;
using text::preview_style;

bool contains_ignoring_case(std::string_view text, std::string_view lower_pattern) {
    const auto it =
        std::search(text.begin(), text.end(), lower_pattern.begin(), lower_pattern.end(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
    return it != text.end();
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';  // a form feed is drawn
}

void check_runs(std::string_view html, const std::vector<preview_line>& lines) {
    // Only a tag styles text; preformatted text keeps its blanks.
    const bool tags = html.find('<') != std::string_view::npos;
    bool kept_blanks = false;
    for (const char* keeps : {"<pre", "<listing", "<xmp", "<plaintext", "white-space"}) {
        kept_blanks = kept_blanks || contains_ignoring_case(html, keeps);
    }
    std::size_t text_bytes = 0;
    for (const preview_line& line : lines) {
        bool blank_before = true;  // a line starts as after a blank
        for (std::size_t k = 0; k < line.size(); ++k) {
            const auto& run = line[k];
            FUZZ_CHECK(tags || run.style == preview_style{});
            FUZZ_CHECK(run.style.size > 0 && run.style.size < 1e300);
            FUZZ_CHECK(!run.style.colour || *run.style.colour <= 0xFFFFFF);
            if (run.image) {
                FUZZ_CHECK(run.text.empty() && run.character == 0);
                blank_before = false;
                continue;
            }
            if (run.character != 0) {
                FUZZ_CHECK(run.text.empty());
                FUZZ_CHECK(run.character >= 0x80 && run.character <= 0x10FFFF);
                FUZZ_CHECK(run.character < 0xD800 || run.character > 0xDFFF);
                blank_before = false;
                continue;
            }
            FUZZ_CHECK(!run.text.empty());
            if (k > 0 && line[k - 1].character == 0 && !line[k - 1].image) {
                FUZZ_CHECK(line[k - 1].style != run.style);
            }
            text_bytes += run.text.size();
            for (std::size_t at = 0; at < run.text.size();
                 at += text::character_length_at(run.text, at)) {
                const bool blank =
                    text::character_length_at(run.text, at) == 1 && is_blank(run.text[at]);
                FUZZ_CHECK(kept_blanks || !blank || run.text[at] == ' ');
                FUZZ_CHECK(kept_blanks || !(blank && blank_before));
                blank_before = blank;
            }
        }
        FUZZ_CHECK(kept_blanks || line.empty() || !blank_before);  // no blank at a line's end
    }
    FUZZ_CHECK(text_bytes <= html.size());
}

// The text with every "<" that does not start "<BR>" (in any case) made a "(", and every "&" a
// "+": what is left is text and line breaks. The count of "<BR>".
std::size_t only_line_breaks(std::string& html) {
    std::size_t breaks = 0;
    for (std::size_t at = 0; at < html.size(); at += text::character_length_at(html, at)) {
        if (html[at] == '&') html[at] = '+';
        if (html[at] != '<') continue;
        if (contains_ignoring_case(std::string_view(html).substr(at, 4), "<br>")) {
            ++breaks;
        } else {
            html[at] = '(';
        }
    }
    return breaks;
}

void check_plain_text(std::string html) {
    const std::size_t breaks = only_line_breaks(html);
    const auto lines = text::preview_lines(html);
    FUZZ_CHECK(lines.size() == breaks + 1);
    check_runs(html, lines);
    std::string expected;  // every character but blanks, NUL and the "<BR>"
    for (std::size_t at = 0; at < html.size();) {
        const std::size_t length = text::character_length_at(html, at);
        if (length == 1 && html[at] == '<') {
            at += 4;
            continue;
        }
        if (length == 2 || (!is_blank(html[at]) && html[at] != '\0')) {
            expected += html.substr(at, length);
        }
        at += length;
    }
    std::string got;
    for (const preview_line& line : lines) {
        for (const auto& run : line) {
            FUZZ_CHECK(run.character == 0 && run.style == preview_style{});
            for (std::size_t at = 0; at < run.text.size();
                 at += text::character_length_at(run.text, at)) {
                if (run.text[at] != ' ')
                    got += run.text.substr(at, text::character_length_at(run.text, at));
            }
        }
    }
    FUZZ_CHECK(got == expected);
}

// The plain reading of HTML's rules for a body that holds nothing but these tags and text.
struct tag_kind {
    const char* html;
    int element;  // 0 B, 1 BIG, 2 FONT; 3 SPAN, an element that formats nothing; -1 BR
    bool end;
    int attributes;  // which attributes, for "alike"
    std::optional<std::uint32_t> colour;
};

constexpr std::array<tag_kind, 11> tags{{
    {"<B>", 0, false, 0, std::nullopt},
    {"</B>", 0, true, 0, std::nullopt},
    {"<BIG>", 1, false, 0, std::nullopt},
    {"</BIG>", 1, true, 0, std::nullopt},
    {"<FONT COLOR=red>", 2, false, 1, 0xFF0000},
    {"<FONT COLOR=#00F>", 2, false, 2, 0x0000FF},
    {"<FONT>", 2, false, 0, std::nullopt},
    {"</FONT>", 2, true, 0, std::nullopt},
    {"<b class=x>", 0, false, 3, std::nullopt},
    {"<BR>", -1, false, 0, std::nullopt},
    {"<SPAN>", 3, false, 0, std::nullopt},
}};

struct plain_reading {
    struct element {
        int kind;
        int attributes;
        std::optional<std::uint32_t> colour;
    };
    std::vector<element> elements;
    std::vector<std::size_t> open;    // the stack of open elements
    std::vector<std::size_t> active;  // the list of active formatting elements
    std::vector<std::vector<preview_style>> lines{1};

    bool is_open(std::size_t e) const {
        return std::find(open.begin(), open.end(), e) != open.end();
    }

    void reconstruct() {
        if (active.empty() || is_open(active.back())) return;
        std::size_t k = active.size() - 1;
        while (k > 0 && !is_open(active[k - 1])) --k;
        for (; k < active.size(); ++k) {
            elements.push_back(elements[active[k]]);
            open.push_back(elements.size() - 1);
            active[k] = elements.size() - 1;
        }
    }

    void start(const tag_kind& t) {
        reconstruct();
        if (t.element < 0) {
            lines.emplace_back();
            return;
        }
        elements.push_back({t.element, t.attributes, t.colour});
        const std::size_t e = elements.size() - 1;
        open.push_back(e);
        if (t.element == 3) return;  // open, but no formatting element
        std::size_t alike = 0;
        for (const std::size_t a : active) {
            alike += elements[a].kind == t.element && elements[a].attributes == t.attributes;
        }
        if (alike >= 3) {
            active.erase(std::find_if(active.begin(), active.end(), [&](std::size_t a) {
                return elements[a].kind == t.element && elements[a].attributes == t.attributes;
            }));
        }
        active.push_back(e);
    }

    void end(int kind) {
        const auto listed = [&](std::size_t e) {
            return std::find(active.begin(), active.end(), e) != active.end();
        };
        if (!open.empty() && elements[open.back()].kind == kind && !listed(open.back())) {
            open.pop_back();
            return;
        }
        const auto formatting = std::find_if(active.rbegin(), active.rend(), [&](std::size_t a) {
            return elements[a].kind == kind;
        });
        if (formatting == active.rend()) {
            for (std::size_t k = open.size(); k-- > 0;) {
                if (elements[open[k]].kind == kind) {
                    open.resize(k);
                    return;
                }
            }
            return;
        }
        const std::size_t e = *formatting;
        active.erase(std::next(formatting).base());
        const auto place = std::find(open.begin(), open.end(), e);
        if (place != open.end()) open.erase(place, open.end());
    }

    void text() {
        reconstruct();
        preview_style s;
        for (const std::size_t e : open) {
            if (elements[e].kind == 0) s.bold = true;
            if (elements[e].kind == 1)
                s.size = std::min(s.size * 1.2, 10000.0);  // Chromium's largest
            if (elements[e].colour) s.colour = elements[e].colour;
        }
        lines.back().push_back(s);
    }
};

void check_formatting(const std::uint8_t* data, std::size_t size) {
    std::string html;
    plain_reading reading;
    for (std::size_t k = 0; k < size && k < 400; ++k) {
        const std::size_t choice = data[k] % (tags.size() + 1);
        if (choice == tags.size()) {
            html += 'x';
            reading.text();
            continue;
        }
        const tag_kind& t = tags[choice];
        html += t.html;
        if (t.end) {
            reading.end(t.element);
        } else {
            reading.start(t);
        }
    }
    const auto lines = text::preview_lines(html);
    FUZZ_CHECK(lines.size() == reading.lines.size());
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::vector<preview_style> got;
        for (const auto& run : lines[n]) got.insert(got.end(), run.text.size(), run.style);
        FUZZ_CHECK(got == reading.lines[n]);
    }
}

std::size_t box_line_count(std::string_view html) {
    std::size_t lines = 1;
    for (std::size_t at = html.find("\r\n"); at != std::string_view::npos;
         at = html.find("\r\n", at + 2)) {
        ++lines;
    }
    return lines;
}

void check_blocks(const std::vector<text::preview_block>& blocks, std::size_t lines) {
    for (const text::preview_block& block : blocks) {
        FUZZ_CHECK(block.first_line >= 1 && block.first_line <= block.last_line &&
                   block.last_line <= lines);
        if (block.is == text::preview_block::kind::table) {
            FUZZ_CHECK(block.table.size() == 1);
            check_blocks(block.table[0].caption, lines);
            for (const auto& row : block.table[0].rows) {
                for (const auto& cell : row.cells) {
                    FUZZ_CHECK(cell.column_span >= 1 && cell.row_span >= 1);
                    check_blocks(cell.blocks, lines);
                }
            }
            continue;
        }
        FUZZ_CHECK(block.table.empty());
        for (const preview_line& line : block.paragraph.lines) {
            for (std::size_t k = 0; k < line.size(); ++k) {
                const auto& run = line[k];
                const bool text_run = run.character == 0 && !run.image;
                FUZZ_CHECK(text_run == !run.text.empty());
                FUZZ_CHECK(run.style.size >= 0 && run.style.size <= 10000);
                FUZZ_CHECK(!run.style.colour || *run.style.colour <= 0xFFFFFF);
                if (k > 0 && text_run && line[k - 1].character == 0 && !line[k - 1].image) {
                    FUZZ_CHECK(line[k - 1].style != run.style);
                }
            }
        }
    }
}

void check_document(std::string_view html) {
    const std::size_t lines = box_line_count(html);
    const text::preview_document document = text::preview_document_of(html);
    FUZZ_CHECK(document.lines_left_out == 0);
    check_blocks(document.blocks, lines);
    for (std::size_t k = 0; k < document.warnings.size(); ++k) {
        const auto& w = document.warnings[k];
        FUZZ_CHECK(w.line >= 1 && w.line <= lines);
        if (k > 0) FUZZ_CHECK(document.warnings[k - 1].line <= w.line);
        FUZZ_CHECK(text::preview_warning_text(w).starts_with(std::to_string(w.line)));
    }
    // The first half of the lines, asked for, and alone.
    const std::size_t most = lines / 2;
    std::size_t end = 0;
    for (std::size_t line = 0; line < most; ++line) end = html.find("\r\n", end) + 2;
    const text::preview_document first = text::preview_document_of(html, most);
    const text::preview_document alone = text::preview_document_of(html.substr(0, end));
    FUZZ_CHECK(first.blocks == alone.blocks && first.warnings == alone.warnings);
    FUZZ_CHECK(most == lines || first.lines_left_out > 0 || end >= html.size() ||
               html.substr(end).find_first_not_of("\r\n") == std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    check_runs(html, text::preview_lines(html));
    check_plain_text(std::string(html));
    check_formatting(data, size);
    check_document(html);
    return 0;
}
