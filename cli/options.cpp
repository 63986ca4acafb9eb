#include "cli/options.hpp"

namespace bidloom::cli {

namespace {

// The names that the usual tools give the two encodings, in any case.
bool set_encoding(options& chosen, std::string_view name) {
    std::string lower(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (lower == "auto") {
        chosen.encoding = input_encoding::detected;
    } else if (lower == "cp932" || lower == "sjis" || lower == "shift_jis" ||
               lower == "shift-jis" || lower == "windows-31j") {
        chosen.encoding = input_encoding::cp932;
    } else if (lower == "utf-8" || lower == "utf8") {
        chosen.encoding = input_encoding::utf8;
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::variant<options, usage_error> parse_arguments(std::span<const std::string_view> arguments) {
    options chosen;
    bool have_file = false;
    bool conversion_given = false;
    bool options_end = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (options_end || argument == "-" || !argument.starts_with("-")) {
            if (have_file) return usage_error{"more than one FILE given"};
            if (argument.empty()) return usage_error{"FILE is empty (use - for standard input)"};
            chosen.file = argument == "-" ? std::string() : std::string(argument);
            have_file = true;
        } else if (argument == "--") {
            options_end = true;
        } else if (argument == "--help") {
            chosen.help = true;
        } else if (argument == "--version") {
            chosen.version = true;
        } else if (argument == "--breaks-only" || argument == "--marks-only") {
            const conversion what =
                argument == "--breaks-only" ? conversion::breaks_only : conversion::marks_only;
            if (conversion_given && chosen.what != what) {
                return usage_error{"--breaks-only and --marks-only exclude each other"};
            }
            chosen.what = what;
            conversion_given = true;
        } else if (argument == "--encoding") {
            if (i + 1 >= arguments.size())
                return usage_error{"--encoding needs cp932, utf-8 or auto"};
            if (!set_encoding(chosen, arguments[++i])) {
                return usage_error{"unknown encoding '" + std::string(arguments[i]) +
                                   "' (cp932, utf-8 or auto)"};
            }
        } else if (argument.starts_with("--encoding=")) {
            const std::string_view name = argument.substr(std::string_view("--encoding=").size());
            if (!set_encoding(chosen, name)) {
                return usage_error{"unknown encoding '" + std::string(name) +
                                   "' (cp932, utf-8 or auto)"};
            }
        } else {
            return usage_error{"unknown option '" + std::string(argument) + "'"};
        }
    }
    return chosen;
}

std::string usage_text() {
    return "Usage: bidloom-convert [--breaks-only | --marks-only] [--encoding auto|cp932|utf-8] "
           "[FILE]\n"
           "\n"
           "Turns an auction listing into HTML as Bidloom does. Reads FILE (standard input when\n"
           "FILE is absent or '-') as the window reads a file given at start, and writes the\n"
           "result to standard output. A line ends at CR LF, at a lone CR or at a lone LF; NUL\n"
           "bytes and a last byte 1A are dropped; the output's lines end with CR LF.\n"
           "\n"
           "  (default)           \"<BR>\" at the end of every line, then the inline marks into "
           "tags\n"
           "  --breaks-only       only \"<BR>\" at the end of every line\n"
           "  --marks-only        only the inline marks; the input is HTML with \"<BR>\" lines\n"
           "  --encoding auto     the encoding found from the bytes: a UTF-8 or UTF-16 byte-order\n"
           "                      mark, else UTF-8 where the bytes are well-formed UTF-8 beyond\n"
           "                      ASCII, else code page 932; the default\n"
           "  --encoding cp932    the input is code page 932 (Shift-JIS)\n"
           "  --encoding utf-8    the input is UTF-8 (a byte-order mark is skipped)\n"
           "  --help              show this text\n"
           "  --version           show the version\n"
           "\n"
           "The output is UTF-8 for input in UTF-8 or UTF-16, code page 932 for input in code\n"
           "page 932, and never starts with a byte-order mark. Every character of UTF-8 input\n"
           "reaches the output as it came.\n"
           "\n"
           "A regular file is read twice in blocks of whole lines, in about the memory of its\n"
           "longest line; input from a pipe or a device, and UTF-16, is held whole, up to 1024\n"
           "MiB. A line of the conversion may be up to 256 MiB long.\n"
           "\n"
           "Exit status: 0 on success, 1 when a line holds more than five colour marks (nothing "
           "is\n"
           "written then), 2 for a usage error, an unreadable FILE or input in the wrong "
           "encoding.\n";
}

}  // namespace bidloom::cli
