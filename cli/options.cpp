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

}  // namespace bidloom::cli
