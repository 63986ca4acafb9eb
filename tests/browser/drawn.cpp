/*
 * Brings what a preview document draws and what Chromium draws into one flat form, a list of
 * styled characters, and measures how far two such lists agree. Documents are walked in memory;
 * Chromium is started once on a generated page and its result lines are parsed from the dumped
 * page; text in the format of write_drawn is parsed the same way. Both routes pass code points
 * through same_character, so that compare can pair characters by code alone. Pairing happens
 * within a cell, so both sides must name cells alike. The result for one listing can be summed
 * over many with agreement::add.
 */
#include "tests/browser/drawn.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/codepage/codepage.hpp"
#include "platform/preview_text/preview_text.hpp"
#include "text/testing/fixtures.hpp"

namespace bidloom::testing {

namespace fs = std::filesystem;

// Goes by way of the bytes of code page 932: a character with a look-alike code is encoded to it
// and decoded again by the platform's table, so both variants end as the same code point. A
// character without such a code comes back unchanged, as does one whose code does not decode to
// exactly one UTF-16 unit.
char32_t same_character(char32_t c) {
    const std::string_view code = platform::look_alike_code(c);
    if (code.empty()) return c;
    const std::u16string units = platform::cp932_to_utf16(code);
    return units.size() == 1 ? units[0] : c;
}

namespace {

// Must stay equal to the body colour in page(): read_character turns this value back into "no
// colour", which is how text in the page's own colour is stored.
constexpr std::uint32_t page_colour = 0x010203;  // no listing of the tests uses it

char align_letter(text::preview_align align) {
    switch (align) {
        case text::preview_align::center:
            return 'c';
        case text::preview_align::right:
            return 'r';
        case text::preview_align::justify:
            return 'j';
        default:
            return 'l';
    }
}

// Flattens nested blocks in document order. The two counters live here, not in the recursion,
// because table numbers and line numbers must run on across nested calls.
struct walker {
    drawn_listing out;
    // Counts nested tables too, each numbered before its contents are walked. With a table inside
    // the first cell of the first one, the inner cells are named "t0r0c0/t1r0c0" and so on, and
    // the next table at the top level is t2.
    std::size_t tables = 0;
    std::map<std::string, std::size_t> lines;  // the next line of each cell

    void blocks(const std::vector<text::preview_block>& blocks, const std::string& cell) {
        for (const text::preview_block& block : blocks) {
            if (block.is == text::preview_block::kind::paragraph) {
                paragraph(block.paragraph, cell);
            } else if (block.is == text::preview_block::kind::table) {
                const std::string table = "t" + std::to_string(tables++);
                // "-" names the top level and adds no prefix; a table inside a cell carries the
                // whole path of that cell.
                const std::string prefix = cell == "-" ? "" : cell + "/";
                const text::preview_table& t = block.table[0];
                // The caption is walked before the rows, so a table inside it takes a lower number
                // than any inside the rows.
                this->blocks(t.caption, prefix + table + "caption");
                for (std::size_t r = 0; r < t.rows.size(); ++r) {
                    for (std::size_t c = 0; c < t.rows[r].cells.size(); ++c) {
                        this->blocks(
                            t.rows[r].cells[c].blocks,
                            prefix + table + "r" + std::to_string(r) + "c" + std::to_string(c));
                    }
                }
            }
        }
    }

    void paragraph(const text::preview_paragraph& p, const std::string& cell) {
        for (const text::preview_line& line : p.lines) {
            const std::size_t number = lines[cell]++;
            for (const text::preview_run& run : line) {
                drawn_character d;
                d.cell = cell;
                d.line = number;
                d.colour = run.style.colour;
                // The two values lie on either side of the 600 at which compare parts bold from
                // normal.
                d.weight = run.style.bold ? 700 : 400;
                d.italic = run.style.italic;
                d.underline = run.style.underline;
                d.strike = run.style.strike;
                d.size = run.style.size;
                d.align = align_letter(p.align);
                // An image stands for its whole run as one character; the run's text is not looked
                // at.
                if (run.image) {
                    d.code = 0xFFFC;
                    out.push_back(d);
                    continue;
                }
                const std::u16string units = platform::preview_run_text(run);
                for (std::size_t k = 0; k < units.size(); ++k) {
                    char32_t c = units[k];
                    // Joins a surrogate pair into one code point, so that it counts as one
                    // character: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
                    // step of k inside the sum consumes the second unit, and the bound keeps that
                    // read within the string.
                    if (c >= 0xD800 && c <= 0xDBFF && k + 1 < units.size()) {
                        c = 0x10000 + ((c - 0xD800) << 10) + (units[++k] - 0xDC00);
                    }
                    d.code = c == '\t' || c == '\n' || c == '\r' ? U' ' : same_character(c);
                    out.push_back(d);
                }
            }
        }
    }
};

std::string hex_bytes(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        char pair[3];
        // Without the cast a byte such as 0x82 could be a negative char, print as FFFFFF82 and be
        // cut to "FF" by the three-byte buffer.
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(c));
        out += pair;
    }
    return out;
}

// Changes ASCII letters byte by byte. The second byte of a character in code page 932 can lie in A
// to Z as well, so the result serves for searching only and must not be written to the page.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
}

// Takes the first folder of PATH, in order, that holds an entry named "chromium". An unset PATH
// gives an empty stream and so no result.
std::optional<fs::path> find_chromium() {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path == nullptr ? "" : path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const fs::path candidate = fs::path(folder) / "chromium";
        // An empty entry in PATH is passed over; it would otherwise make the candidate a path
        // relative to the current folder.
        if (!folder.empty() && fs::exists(candidate)) return candidate;
    }
    return std::nullopt;
}

// One page for every listing, in code page 932 as a listing's page is: each as the text of a
// script element of its own (its bytes in hexadecimal where it holds a NUL or a script's tag,
// which would end or change that text), parsed by the browser into a box of its own.
std::string page(const std::vector<std::string>& html, const std::vector<int>& widths,
                 const std::string& walker_script) {
    std::string out =
        "<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"shift_jis\"><style>"
        "body { margin: 0; color: #010203 }"
        "div.case { white-space: nowrap }"  // lines end only where the HTML ends them
        "</style></head><body>\n";
    // `widths` is read at the same index as `html`, so it needs at least as many entries. A width
    // of 0 writes no attribute at all.
    for (std::size_t n = 0; n < html.size(); ++n) {
        const std::string id = "case" + std::to_string(n);
        const std::string width =
            widths[n] > 0 ? " data-width=\"" + std::to_string(widths[n]) + "\"" : "";
        // The search is for the bare word in any case, so "</SCRIPT>" is caught and a harmless
        // "description" goes to hexadecimal too.
        if (html[n].find('\0') != std::string::npos ||
            lower(html[n]).find("script") != std::string::npos) {
            out += "<script type=\"text/plain\" id=\"" + id + "\"" + width + " data-hex=\"" +
                   hex_bytes(html[n]) + "\"></script>\n";
        } else {
            out += "<script type=\"text/plain\" id=\"" + id + "\"" + width + ">" + html[n] +
                   "</script>\n";
        }
    }
    // The script comes last so that the listing elements and the result element already exist when
    // it runs. chromium_layout searches the dump for this exact opening tag, so the two must
    // change together.
    out += "<pre id=\"result\"></pre><script>" + walker_script + "</script></body></html>\n";
    return out;
}

// Reads the fields in the order write_drawn prints them, parted by blanks; a cell name must
// therefore hold none. The character itself travels as a hexadecimal number, so a drawn space is
// "20" and cannot upset the parting. On false, `d` may be partly filled.
bool read_character(std::stringstream& fields, drawn_character& d) {
    std::string code;
    std::string colour;
    int italic = 0;
    int underline = 0;
    int strike = 0;
    if (!(fields >> d.cell >> d.line >> code >> colour >> d.weight >> italic >> underline >>
          strike >> d.size >> d.align)) {
        return false;
    }
    d.code = same_character(static_cast<char32_t>(std::stoul(code, nullptr, 16)));
    // Both "-" and the page's colour leave the optional empty: "010203" gives no colour, "FF0000"
    // gives 0xFF0000.
    if (colour != "-") {
        const auto rgb = static_cast<std::uint32_t>(std::stoul(colour, nullptr, 16));
        if (rgb != page_colour) d.colour = rgb;
    }
    d.italic = italic != 0;
    d.underline = underline != 0;
    d.strike = strike != 0;
    return true;
}

}  // namespace

// Takes the first section of each example. Examples without sections are skipped, so an index in
// the result need not be the example's index in the file.
std::vector<std::string> seller_listings() {
    std::vector<std::string> out;
    for (const example& e : load_examples(BIDLOOM_BROWSER_FILES "/listings.txt")) {
        if (!e.sections.empty()) out.push_back(e.sections[0]);
    }
    return out;
}

drawn_listing drawn_of(const text::preview_document& document) {
    walker w;
    w.blocks(document.blocks, "-");
    return std::move(w.out);
}

std::string write_drawn(const drawn_listing& listing) {
    std::string out;
    for (const drawn_character& d : listing) {
        char line[160];
        char colour[8] = "-";
        if (d.colour) std::snprintf(colour, sizeof colour, "%06X", *d.colour);
        std::snprintf(line, sizeof line, " %zu %X %s %d %d %d %d %g %c\n", d.line,
                      static_cast<unsigned>(d.code), colour, d.weight, d.italic ? 1 : 0,
                      d.underline ? 1 : 0, d.strike ? 1 : 0, d.size, d.align);
        // The cell name is joined outside the fixed buffer because deep nesting makes it
        // arbitrarily long.
        out += d.cell + line;
    }
    return out;
}

std::map<std::size_t, drawn_listing> read_drawn(std::string_view text, std::string& fault) {
    std::map<std::size_t, drawn_listing> out;
    std::stringstream lines{std::string(text)};
    std::string line;
    std::size_t index = 0;
    while (std::getline(lines, line)) {
        if (line.starts_with("# ")) {
            // Folder and extension are dropped: "# out/12.html" gives 12. Character lines before
            // any such header go to index 0.
            index = std::stoul(fs::path(line.substr(2)).stem().string());
            // Creates the entry even if no character follows, so a file that drew nothing is
            // present as an empty listing.
            out[index];
            continue;
        }
        std::stringstream fields(line);
        drawn_character d;
        if (!read_character(fields, d)) {
            fault = "cannot read the drawn character \"" + line + "\"";
            return {};
        }
        out[index].push_back(d);
    }
    return out;
}

std::vector<drawn_listing> chromium_layout(const std::vector<std::string>& html,
                                           const std::vector<int>& widths, std::string& fault) {
    const std::optional<fs::path> chromium = find_chromium();
    if (!chromium) {
        fault = "chromium is not installed";
        return {};
    }
    const temporary_folder folder;
    {
        // The enclosing block closes the stream, and so flushes the page, before the browser is
        // started. Binary mode keeps the listings' bytes as they are.
        std::ofstream out(folder.path() / "page.html", std::ios::binary);
        out << page(html, widths, read_file(BIDLOOM_BROWSER_FILES "/walk.js"));
    }
    // Nothing of the listings' images is fetched: every host name fails at once.
    const std::string command = "timeout 180 '" + chromium->string() +
                                "' --headless --no-sandbox --disable-gpu --no-first-run "
                                "--host-resolver-rules='MAP * ~NOTFOUND' --user-data-dir='" +
                                (folder.path() / "profile").string() + "' --dump-dom 'file://" +
                                (folder.path() / "page.html").string() + "' > '" +
                                (folder.path() / "dom.html").string() + "' 2> '" +
                                (folder.path() / "chromium.log").string() + "'";
    // A browser that hangs is ended by `timeout` after 180 seconds, which gives a nonzero status
    // and so takes the same failure branch as a crash.
    const int status = std::system(command.c_str());
    const std::string dom = read_file(folder.path() / "dom.html");
    if (status != 0) {
        fault = command + "\n" + read_file(folder.path() / "chromium.log");
        return {};
    }
    const std::string open = "<pre id=\"result\">";
    const std::size_t begin = dom.find(open);
    const std::size_t end = dom.find("</pre>", begin);
    if (begin == std::string::npos || end == std::string::npos) {
        fault = "the page wrote no result\n" + read_file(folder.path() / "chromium.log");
        return {};
    }
    // One entry per listing from the start, so a listing without drawn characters keeps its place
    // as an empty one.
    std::vector<drawn_listing> out(html.size());
    std::stringstream lines(dom.substr(begin + open.size(), end - begin - open.size()));
    std::string line;
    while (std::getline(lines, line)) {
        std::stringstream fields(line);
        std::size_t index = 0;
        drawn_character d;
        // The index is checked before the rest is read, as it selects the entry written below. An
        // empty line fails here too and drops the whole result.
        if (!(fields >> index) || index >= out.size() || !read_character(fields, d)) {
            fault = "cannot read the result line \"" + line + "\"";
            return {};
        }
        out[index].push_back(d);
    }
    return out;
}

void agreement::add(const agreement& other) {
    characters += other.characters;
    listings += other.listings;
    listings_agreeing_in_all += other.listings_agreeing_in_all;
    for (std::size_t k = 0; k < count; ++k) {
        characters_agreeing[k] += other.characters_agreeing[k];
        listings_agreeing[k] += other.listings_agreeing[k];
    }
}

// The character totals are those of the browser. Surplus drawn characters do not show in that
// column, only in the count of agreeing listings.
std::string agreement::table() const {
    std::string out;
    for (std::size_t k = 0; k < count; ++k) {
        char line[160];
        std::snprintf(line, sizeof line, "  %-14s %6zu of %6zu characters, %4zu of %4zu listings\n",
                      properties[k], characters_agreeing[k], characters, listings_agreeing[k],
                      listings);
        out += line;
    }
    char all[120];
    std::snprintf(all, sizeof all, "  %-14s %zu of %zu listings\n", "everything",
                  listings_agreeing_in_all, listings);
    return out + all;
}

namespace {

// The map holds pointers into `listing`, which must outlive it unchanged. The order of characters
// within a cell is kept.
std::map<std::string, std::vector<const drawn_character*>> by_cell(const drawn_listing& listing) {
    std::map<std::string, std::vector<const drawn_character*>> out;
    for (const drawn_character& d : listing) out[d.cell].push_back(&d);
    return out;
}

// The pairs of a longest common sequence of code points.
std::vector<std::pair<std::size_t, std::size_t>> matched(
    const std::vector<const drawn_character*>& a, const std::vector<const drawn_character*>& b) {
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    // Equal sequences, by code, pair index by index and avoid the table below, whose size is the
    // product of both lengths.
    const bool same = a.size() == b.size() &&
                      std::equal(a.begin(), a.end(), b.begin(),
                                 [](const auto* x, const auto* y) { return x->code == y->code; });
    if (same) {
        for (std::size_t k = 0; k < a.size(); ++k) pairs.emplace_back(k, k);
        return pairs;
    }
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    // best[i][j] is the length of the longest common sequence of a from i on and b from j on. The
    // extra row and column of zeros stand for an exhausted side; filling runs from the end because
    // each entry needs its later neighbours.
    std::vector<std::vector<std::uint32_t>> best(n + 1, std::vector<std::uint32_t>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = m; j-- > 0;) {
            best[i][j] = a[i]->code == b[j]->code ? best[i + 1][j + 1] + 1
                                                  : std::max(best[i + 1][j], best[i][j + 1]);
        }
    }
    // Walks forward along a best path, skipping in `a` on a tie. For "ABC" and "AC": A pairs as
    // (0,0); at B against C, best[2][1] = 1 beats best[1][2] = 0, so B is skipped; C pairs as
    // (2,1).
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
        if (a[i]->code == b[j]->code) {
            pairs.emplace_back(i++, j++);
        } else if (best[i + 1][j] >= best[i][j + 1]) {
            ++i;
        } else {
            ++j;
        }
    }
    return pairs;
}

std::string describe(const drawn_character& d) {
    char text[200];
    char colour[8] = "page";
    if (d.colour) std::snprintf(colour, sizeof colour, "%06X", *d.colour);
    // A very long cell name is cut at the buffer's end, which shortens the message but cannot
    // overrun it.
    std::snprintf(text, sizeof text, "U+%04X cell %s line %zu colour %s weight %d%s%s%s %gpx %c",
                  static_cast<unsigned>(d.code), d.cell.c_str(), d.line, colour, d.weight,
                  d.italic ? " italic" : "", d.underline ? " underline" : "",
                  d.strike ? " strike" : "", d.size, d.align);
    return text;
}

}  // namespace

// Cells are visited in the order of their names as strings, so the first difference reported need
// not be the first on the page. `first_difference` is written only while empty: one string passed
// for many listings keeps the earliest message, and null turns messages off.
agreement compare(const drawn_listing& browser, const drawn_listing& drawn, double size_tolerance,
                  std::string* first_difference) {
    agreement result;
    result.listings = 1;
    result.characters = browser.size();
    std::array<bool, agreement::count> all{};
    all.fill(true);
    const auto browser_cells = by_cell(browser);
    const auto drawn_cells = by_cell(drawn);
    // Marks the property as failed for the whole listing. A null `d` means the browser's character
    // found no partner. Property numbers here and in the checks below are indexes into
    // agreement::properties, so their order must match.
    const auto differs = [&](std::size_t property, const drawn_character& b,
                             const drawn_character* d) {
        all[property] = false;
        if (first_difference != nullptr && first_difference->empty()) {
            *first_difference = std::string(agreement::properties[property]) + ": browser " +
                                describe(b) + (d ? ", drawn " + describe(*d) : ", not drawn");
        }
    };
    // Lines are compared as the steps from one character to the next: a line more or less early
    // on does not make every later character differ.
    for (const auto& [cell, characters] : browser_cells) {
        const auto found = drawn_cells.find(cell);
        // A cell that was not drawn is matched against this empty list, so all its characters end
        // up unpaired.
        static const std::vector<const drawn_character*> none;
        const auto& other = found == drawn_cells.end() ? none : found->second;
        const auto pairs = matched(characters, other);
        std::vector<bool> paired(characters.size(), false);
        for (std::size_t p = 0; p < pairs.size(); ++p) {
            const auto [i, j] = pairs[p];
            paired[i] = true;
            const drawn_character& b = *characters[i];
            const drawn_character& d = *other[j];
            const auto check = [&](std::size_t property, bool same) {
                if (same) {
                    ++result.characters_agreeing[property];
                } else {
                    differs(property, b, &d);
                }
            };
            // Paired characters have equal codes by construction; this only counts them.
            check(0, true);
            const bool same_step = p == 0 ? b.line == d.line
                                          : (b.line - characters[pairs[p - 1].first]->line ==
                                             d.line - other[pairs[p - 1].second]->line);
            check(1, same_step);
            check(2, b.colour == d.colour);
            check(3, (b.weight >= 600) == (d.weight >= 600));
            check(4, b.italic == d.italic);
            check(5, b.underline == d.underline);
            check(6, b.strike == d.strike);
            // The tolerance is relative to the browser's size: at 0.1, a 16 px character accepts a
            // deviation of up to 1.6 px. The tiny addend absorbs rounding at the limit.
            check(7, std::abs(b.size - d.size) <= size_tolerance * b.size + 1e-9);
            check(8, b.align == d.align);
        }
        for (std::size_t i = 0; i < characters.size(); ++i) {
            // An unpaired character fails the listing for text only. It still lowers the share of
            // every property, since the total counts it and no check does.
            if (!paired[i]) differs(0, *characters[i], nullptr);
        }
    }
    // Characters drawn where the browser draws none.
    for (const auto& [cell, characters] : drawn_cells) {
        const auto found = browser_cells.find(cell);
        const std::size_t expected = found == browser_cells.end() ? 0 : found->second.size();
        // Only numbers are compared here; a wrong character in an equal number already left one of
        // the browser's unpaired above. A cell unknown to the browser expects none, so anything
        // drawn in it fails the text.
        if (characters.size() > expected) {
            all[0] = false;
            if (first_difference != nullptr && first_difference->empty()) {
                *first_difference = "text: drawn more in cell " + cell + ": " +
                                    describe(*characters[expected > 0 ? expected - 1 : 0]);
            }
        }
    }
    bool everything = true;
    for (std::size_t k = 0; k < agreement::count; ++k) {
        result.listings_agreeing[k] = all[k] ? 1 : 0;
        everything = everything && all[k];
    }
    result.listings_agreeing_in_all = everything ? 1 : 0;
    return result;
}

}  // namespace bidloom::testing
