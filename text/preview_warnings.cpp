/*
 * Gathers the parser's notes, the layout's unknown colours, the unended references and the lines
 * over the colour limit into one list, ordered by line and without repeats, and words each entry
 * for display. The findings hold byte positions, which `lines` turns into line numbers, so the
 * HTML, tree, layout and lines passed in must all come from the same text.
 */
#include "text/preview_warnings.hpp"

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

#include "text/characters.hpp"
#include "text/marks.hpp"
#include "text/preview_warning_texts.hpp"
#include "text/tags.hpp"

namespace bidloom::text {

namespace {

using warning_kind = preview_warning::kind;

// The switch has no default, so a compiler can warn when a new kind of note lacks a case. The
// return after it serves a value that no case names.
warning_kind kind_of(html_parse_note::kind note) {
    switch (note) {
        case html_parse_note::kind::left_open:
            return warning_kind::left_open;
        case html_parse_note::kind::hides_text:
            return warning_kind::hides_text;
        case html_parse_note::kind::moved_out_of_table:
            return warning_kind::moved_out_of_table;
        case html_parse_note::kind::unknown_tag:
            return warning_kind::unknown_tag;
    }
    return warning_kind::unknown_tag;
}

// The lines that 変換 would refuse: each of its lines (up to a line terminator at a character
// start) checked by the marks' own limit.
void over_colour_limit(std::string_view html, const box_lines& lines,
                       std::vector<preview_warning>& out) {
    // Spares HTML without the mark the walk through its lines.
    if (html.find(colour_mark) == std::string_view::npos) return;
    std::size_t start = 0;
    while (start < html.size()) {
        const std::size_t terminator = find_at_boundary(html, line_terminator, start);
        // A line keeps its terminator, and text after the last terminator is a line too. HTML that
        // ends with a terminator leaves no empty line to check, since `start` has then reached the
        // size.
        const std::size_t end = terminator == std::string_view::npos
                                    ? html.size()
                                    : terminator + line_terminator.size();
        const std::string_view line = html.substr(start, end - start);
        if (line.find(colour_mark) != std::string_view::npos &&
            check_colour_limit(line).refused_line == 1) {
            out.push_back({lines.line_of(start), warning_kind::over_colour_limit, {}});
        }
        start = end;
    }
}

}  // namespace

std::vector<preview_warning> preview_warnings(std::string_view html, const html_tree& tree,
                                              const preview_layout& layout,
                                              const box_lines& lines) {
    std::vector<preview_warning> out;
    // Of the line breaks moved out of one table only the first is named: a table typed over many
    // lines has one after each of them.
    std::vector<std::size_t> tables_with_moved_breaks;
    for (const html_parse_note& note : tree.notes) {
        // Three breaks moved out of one table give one warning, and a second table gets its own.
        // Other moved tags are all passed on here.
        if (note.is == html_parse_note::kind::moved_out_of_table && note.subject == "<BR>") {
            if (std::find(tables_with_moved_breaks.begin(), tables_with_moved_breaks.end(),
                          note.table) != tables_with_moved_breaks.end()) {
                continue;
            }
            tables_with_moved_breaks.push_back(note.table);
        }
        out.push_back({lines.line_of(note.at), kind_of(note.is), note.subject});
    }
    for (const css_unknown_colour& colour : layout.unknown_colours) {
        out.push_back({lines.line_of(colour.at), warning_kind::unknown_colour, colour.value});
    }
    // The subject is the piece of the HTML itself, copied so that the warning does not depend on
    // the caller's buffer.
    for (const auto& reference : tree.unended_references) {
        out.push_back({lines.line_of(reference.at), warning_kind::became_reference,
                       std::string(html.substr(reference.at, reference.length))});
    }
    over_colour_limit(html, lines, out);

    // The findings were added source by source, so they are not yet in line order. The stable sort
    // keeps that order within a line: parser notes, colours, references, then the colour limit.
    std::stable_sort(
        out.begin(), out.end(),
        [](const preview_warning& a, const preview_warning& b) { return a.line < b.line; });
    // One of each on a line.
    std::vector<preview_warning> unique;
    std::set<std::tuple<std::size_t, warning_kind, std::string>> seen;
    for (preview_warning& w : out) {
        // The key takes its own copy of the subject before the warning is moved, so the set stays
        // valid. `out` is not read again afterwards.
        if (seen.emplace(w.line, w.is, w.subject).second) unique.push_back(std::move(w));
    }
    return unique;
}

// Every text opens with the line number and the line word, and the kind decides what goes around
// the subject. The colour limit has no subject and adds a fixed text. A new kind needs a case
// here, or its warning would end after the line word.
std::string preview_warning_text(const preview_warning& warning) {
    namespace w = warning_texts;
    std::string text = std::to_string(warning.line);
    text += w::line_word;
    switch (warning.is) {
        case warning_kind::left_open:
            text += warning.subject;
            text += w::left_open_after;
            break;
        case warning_kind::hides_text:
            text += warning.subject;
            text += w::hides_text_after;
            break;
        case warning_kind::moved_out_of_table:
            text += w::moved_before;
            text += warning.subject;
            text += w::moved_after;
            break;
        case warning_kind::unknown_tag:
            text += warning.subject;
            text += w::unknown_tag_after;
            break;
        case warning_kind::unknown_colour:
            text += w::unknown_colour_before;
            text += warning.subject;
            text += w::unknown_colour_after;
            break;
        case warning_kind::became_reference:
            text += warning.subject;
            text += w::reference_after;
            break;
        case warning_kind::over_colour_limit:
            text += w::over_colour_limit;
            break;
    }
    return text;
}

// The count stands between two fixed halves, with the same wording for every number, 1 included.
std::string preview_left_out_text(std::size_t lines) {
    return std::string(warning_texts::left_out_before) + std::to_string(lines) +
           std::string(warning_texts::left_out_after);
}

}  // namespace bidloom::text
