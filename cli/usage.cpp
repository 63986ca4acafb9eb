/*
 * Builds the --help text and the roff manual page from one set of constant tables. usage_text and
 * manual_page walk the synopses, the description, the options and the sections in the same order,
 * so an entry added to a table reaches both. The help goes through wrap, which breaks lines
 * itself; the page goes through roff_text and command_line, which escape and set fonts, and leaves
 * the filling to roff.
 */
#include "cli/usage.hpp"

#include <span>
#include <vector>

namespace bidloom::cli {

namespace {

// The texts, in ASCII: --help goes to consoles of any code page. Each paragraph is one string;
// --help wraps it, roff fills it.

constexpr std::string_view summary =
    "turn an auction item description into HTML on the command line";

// These are not wrapped: with the seven columns that usage_text puts before each, one may be 72
// characters long at most. Words for values must be in capitals, by which command_line knows them.
constexpr std::string_view synopses[] = {
    "bidloom-convert [--breaks-only | --marks-only] [--encoding NAME] [FILE]",
    "bidloom-convert [OPTION]... -o DIR FILE...",
    "bidloom-convert --help | --version",
};

// Only a comma parts two paragraphs. Neighbouring literals join into one string, so each piece
// needs its blank at the seam.
constexpr std::string_view description[] = {
    "Turns an auction listing into HTML as Bidloom does in its window. Reads FILE (standard "
    "input when FILE is absent or -) as the window reads a file given at start, and writes the "
    "result to standard output.",
    "A line ends at CR LF, at a lone CR and at a lone LF; NUL bytes are dropped, and so is a "
    "byte 1A in the last place. Every line of the output ends with CR LF. By default the output "
    "is what Execute and one click on convert leave in the window's edit box: \"<BR>\" at the "
    "end of every line, then the colour, bold and large-type marks into tags. Where no mark "
    "converts, it is the result of Execute as it is.",
};

// Both strings must be free of line breaks: manual_page gives each of them one line of roff input.
struct option_entry {
    std::string_view names;
    std::string_view text;
};

// Names of up to 18 characters share a line with their text in --help; longer ones, such as those
// of -o, stand on a line of their own.
constexpr option_entry option_entries[] = {
    {"--breaks-only", "only Execute: \"<BR>\" at the end of every line."},
    {"--marks-only",
     "only the marks: the input is HTML with \"<BR>\" lines. A line of the conversion ends with "
     "\"<BR>\" and its line end, so that a file without such lines is one line to it; the "
     "output is the file's lines, each ending with CR LF, where nothing converts."},
    {"--encoding auto",
     "the encoding found from the bytes, the default: a UTF-8 byte-order mark (EF BB BF) or a "
     "UTF-16 one (FF FE, FE FF) says it; otherwise bytes that are well-formed UTF-8 with one of "
     "0x80 or above are UTF-8, and any others code page 932 (Shift-JIS)."},
    {"--encoding cp932",
     "the input is code page 932 (Shift-JIS); sjis, shift_jis, shift-jis and windows-31j say the "
     "same, and every name may be written in any case."},
    {"--encoding utf-8", "the input is UTF-8 (utf8 says the same); a byte-order mark is skipped."},
    {"-o DIR, --output-dir DIR",
     "each FILE's result goes to DIR/NAME.html, NAME being the FILE's name without its last "
     "extension, instead of standard output (see MANY FILES)."},
    {"--help", "shows this text."},
    {"--version", "shows the version."},
};

// The span lets paragraph arrays of different lengths share one type. It owns nothing, so it must
// view arrays that live as long as the program, as the constants below do.
struct section {
    std::string_view title;
    std::span<const std::string_view> paragraphs;
};

constexpr std::string_view encodings[] = {
    "The output is UTF-8 for input in UTF-8 or UTF-16, code page 932 for input in code page 932, "
    "and never starts with a byte-order mark. Every character of UTF-8 input reaches the output "
    "as it came.",
    "With auto, input that is not UTF-8 but nearly is (most of its bytes of 0x80 and above form "
    "UTF-8 sequences, as in a UTF-8 file cut in the middle of a character or with one Latin-1 "
    "byte) is read as code page 932, and a warning on standard error names the line and column "
    "of its first byte that is not UTF-8 (not with --breaks-only, whose output is the same in "
    "both readings). The sequences must hold a character of three bytes or more, as every kana "
    "and kanji is: short code page 932 text that forms sequences of two bytes by chance is not "
    "warned of.",
};

constexpr std::string_view many_files[] = {
    "With -o DIR, every FILE is converted on its own, its encoding found from its own bytes (or "
    "given), and its result is written beside DIR/NAME.html under another name and put in its "
    "place whole: a file of that name is replaced at once, and keeps its permissions. A FILE "
    "that fails (it cannot be read, it is not in its encoding, a line holds more than five "
    "colour marks) leaves its DIR/NAME.html as it was, none where there was none, and is named "
    "on standard error; the others are converted all the same, and the exit status is the worst "
    "of all; a FILE whose output would be the FILE itself fails so too. DIR must be a folder, "
    "and two FILEs of one NAME, or standard input (-), are refused before anything is written. "
    "Without -o, more than one FILE is a usage error.",
};

constexpr std::string_view limits[] = {
    "The input is read in blocks of whole lines, which threads convert side by side from 2 MiB of "
    "input on (--breaks-only, a copy bound by the memory's speed, keeps to one). A regular file of "
    "up to 128 MiB is mapped into memory on Linux and gone over "
    "twice there, first for whatever refuses it, then to convert it a block at a time; on "
    "Windows it is read once and its output held until nothing can refuse it, in about 1.1 to "
    "1.3 times its size of memory. A larger one is read twice, "
    "first for whatever refuses it, so that nothing is written then, and again to convert it, in "
    "the memory of a few blocks. A file is never read past the size it had when it was opened, "
    "and one that ends early or is written while it is read is refused. Input from a pipe, a "
    "FIFO or a device, and UTF-16, is held whole, up to 1024 MiB. A line may be up to 256 MiB "
    "long, its bytes before its line end. More input, a longer line (such as the NUL bytes of "
    "/dev/zero), a directory, or memory that runs out end the converter with exit status 2 and "
    "a message that names the cause.",
};

constexpr std::string_view exit_status[] = {
    "0 on success; 1 when a line holds more than five colour marks (nothing is written then, and "
    "standard error names the file's line); 2 for a usage error, a FILE that cannot be read or "
    "that changed while it was read, standard output that is the input file itself, or input "
    "that is not in its encoding (not UTF-8 or not UTF-16, given or found by its mark), with the "
    "line and column of the first fault. Messages are in UTF-8 on Linux and in the console's "
    "code page on Windows.",
};

// The order here is the order in both outputs. Titles are in capitals for the manual page, and
// heading() lowers them for --help; the text of -o refers to MANY FILES by its title.
constexpr section sections[] = {
    {"ENCODINGS", encodings},
    {"MANY FILES", many_files},
    {"LIMITS", limits},
    {"EXIT STATUS", exit_status},
};

// Columns are counted as bytes, which holds because the texts are ASCII. The line end is not
// counted.
constexpr std::size_t width = 79;
// The column where option texts start, and the indent of their further lines.
constexpr std::size_t option_column = 22;

// `text` in lines of at most `width` columns (a longer word stands alone), the first after
// `first` (which the caller has written, `first` columns wide), the others after `indent` blanks.
void wrap(std::string& out, std::string_view text, std::size_t first, std::size_t indent) {
    std::size_t column = first;
    // True while no word stands on the current line: no blank is then written before the word, and
    // no break is made, so that a word too long for any line does not leave an empty one behind.
    bool line_start = true;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        // The last word needs its own case: npos + 1 is 0, so substr would return the whole text
        // again and the loop would never end.
        text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
        // Blanks in a row give empty words; skipping them shrinks the run to a single blank.
        if (word.empty()) continue;
        // The 1 is the blank before the word. At column 70 a word of 8 letters still fits, 70 + 1
        // + 8 = 79, and one of 9 goes to the next line.
        if (!line_start && column + 1 + word.size() > width) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
            line_start = true;
        }
        if (!line_start) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        line_start = false;
    }
    out += '\n';
}

// "EXIT STATUS" as "Exit status".
std::string heading(std::string_view title) {
    std::string text(title);
    // Starts at 1 so that the first letter stays a capital.
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
    }
    return text;
}

// True for a word with at least one capital and no small letter. Digits, hyphens and underscores
// do not matter, so FILE passes, while -o, cp932 and a word of hyphens alone do not.
bool is_upper_word(std::string_view word) {
    bool letter = false;
    for (const char c : word) {
        if (c >= 'a' && c <= 'z') return false;
        if (c >= 'A' && c <= 'Z') letter = true;
    }
    return letter;
}

// A command line in roff's fonts: what is typed as it stands in bold, what stands for a value
// (FILE, DIR, NAME) in italics, brackets, bars and dots upright.
std::string command_line(std::string_view line) {
    std::string out;
    auto is_word = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    };
    for (std::size_t at = 0; at < line.size();) {
        if (!is_word(line[at])) {
            // A dot at the start of a line would make roff read it as a request; the zero-width \&
            // before it prevents that. Further on in the line a dot is plain text.
            out += line[at] == '.' && at == 0 ? "\\&." : std::string(1, line[at]);
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < line.size() && is_word(line[end])) ++end;
        const std::string_view word = line.substr(at, end - at);
        // The font is chosen from the raw word, and the escapes come after. "[-o DIR]" becomes
        // "[\fB\-o\fR \fIDIR\fR]", the brackets staying outside the fonts.
        out += is_upper_word(word) ? "\\fI" : "\\fB";
        out += roff_text(word);
        out += "\\fR";
        at = end;
    }
    return out;
}

}  // namespace

std::string roff_text(std::string_view text) {
    std::string out;
    // An eighth more leaves room for escapes without a new allocation in common cases; the string
    // still grows if there are more.
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    // Only the start of the whole text is guarded, so a text with line breaks inside must not have
    // a dot or a quote right after one.
    if (out.starts_with('.') || out.starts_with('\'')) out.insert(0, "\\&");
    return out;
}

std::string usage_text() {
    std::string out;
    for (std::size_t i = 0; i < std::size(synopses); ++i) {
        // Seven blanks, as wide as "Usage: ", line the other synopses up under the first.
        out += i == 0 ? "Usage: " : "       ";
        out += synopses[i];
        out += '\n';
    }
    for (const std::string_view paragraph : description) {
        out += '\n';
        wrap(out, paragraph, 0, 0);
    }
    out += "\nOptions:\n";
    for (const option_entry& entry : option_entries) {
        std::string names = "  " + std::string(entry.names);
        // Keeps at least two blanks between names and text. "--encoding cp932" takes 18 columns
        // with its indent and is padded to 22; "-o DIR, --output-dir DIR" takes 26 and gets its
        // own line.
        if (names.size() + 1 >= option_column) {
            out += names + '\n';
            names.clear();
        }
        // After clear() this gives 22 blanks, so the text of a long entry starts in the same
        // column on the next line.
        names.resize(option_column, ' ');
        out += names;
        wrap(out, entry.text, option_column, option_column);
    }
    for (const section& s : sections) {
        out += '\n' + heading(s.title) + ":\n";
        for (std::size_t i = 0; i < s.paragraphs.size(); ++i) {
            if (i > 0) out += '\n';
            // The two blanks are written here because wrap indents only the lines after the first;
            // they are passed to it as columns already used.
            out += "  ";
            wrap(out, s.paragraphs[i], 2, 2);
        }
    }
    return out;
}

std::string manual_page(std::string_view version, std::string_view date) {
    // Version and date go between the quotes as given, without escapes, so neither may hold a
    // double quote or a line break.
    std::string out = ".TH BIDLOOM\\-CONVERT 1 \"" + std::string(date) + "\" \"Bidloom " +
                      std::string(version) + "\" \"User Commands\"\n";
    out += ".SH NAME\nbidloom\\-convert \\- " + roff_text(summary) + "\n";
    out += ".SH SYNOPSIS\n";
    for (std::size_t i = 0; i < std::size(synopses); ++i) {
        // Without .br roff would fill the synopses into one running paragraph.
        if (i > 0) out += ".br\n";
        out += command_line(synopses[i]) + "\n";
    }
    out += ".SH DESCRIPTION\n";
    for (std::size_t i = 0; i < std::size(description); ++i) {
        // .PP goes only between paragraphs, as .SH already begins one.
        if (i > 0) out += ".PP\n";
        out += roff_text(description[i]) + "\n";
    }
    out += ".SH OPTIONS\n";
    for (const option_entry& entry : option_entries) {
        // .TP takes the next input line as the tag and what follows as the indented text, so the
        // names must stay on one line.
        out += ".TP\n" + command_line(entry.names) + "\n" + roff_text(entry.text) + "\n";
    }
    for (const section& s : sections) {
        out += ".SH " + std::string(s.title) + "\n";
        for (std::size_t i = 0; i < s.paragraphs.size(); ++i) {
            if (i > 0) out += ".PP\n";
            out += roff_text(s.paragraphs[i]) + "\n";
        }
    }
    // .BR sets its arguments in bold and roman by turns and joins them without a blank, giving
    // bidloom(1) with only the name in bold.
    out += ".SH SEE ALSO\n.BR bidloom (1)\n";
    return out;
}

}  // namespace bidloom::cli
