/*
 * Turns the command line into options or the first usage error met. One pass over the arguments
 * fills the options in order, so a later --encoding or -o replaces an earlier one. Rules that
 * depend on the whole line, such as how many FILEs may stand with or without -o, wait until the
 * pass is over, because options and FILEs may come in any order.
 */
#include "cli/options.hpp"

namespace bidloom::cli {

namespace {

// The names that the usual tools give the two encodings, in any case.
bool set_encoding(options& chosen, std::string_view name) {
    std::string lower(name);
    for (char& c : lower) {
        // Only ASCII letters are lowered, so the result doesn't depend on the locale.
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
    bool conversion_given = false;
    bool options_end = false;
    // The value of an option, from the argument after it or after its "=".
    auto value_of = [&](std::size_t& i, std::string_view name) -> std::optional<std::string_view> {
        // For "--encoding=utf-8" the name has 10 characters, so the "=" is at index 10 and the
        // value starts at 11. Otherwise the next argument is taken, even one that starts with "-",
        // and `i` moves on so that the loop doesn't read it again.
        const std::string_view argument = arguments[i];
        if (argument.size() > name.size() && argument[name.size()] == '=') {
            return argument.substr(name.size() + 1);
        }
        if (i + 1 >= arguments.size()) return std::nullopt;
        return arguments[++i];
    };
    // The "=" must follow the name directly: "--encodings" is no match and ends as an unknown
    // option.
    auto is = [](std::string_view argument, std::string_view name) {
        return argument == name || (argument.starts_with(name) && argument.size() > name.size() &&
                                    argument[name.size()] == '=');
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // Tested first, so that after "--" even "-a.txt" or a second "--" is a FILE.
        if (options_end || argument == "-" || !argument.starts_with("-")) {
            if (argument.empty()) return usage_error{"FILE is empty (use - for standard input)"};
            chosen.files.emplace_back(argument);
        } else if (argument == "--") {
            options_end = true;
        } else if (argument == "--help") {
            chosen.help = true;
        } else if (argument == "--version") {
            chosen.version = true;
        } else if (argument == "--breaks-only" || argument == "--marks-only") {
            const conversion what =
                argument == "--breaks-only" ? conversion::breaks_only : conversion::marks_only;
            // Giving the same option twice is fine; only two different ones clash.
            if (conversion_given && chosen.what != what) {
                return usage_error{"--breaks-only and --marks-only exclude each other"};
            }
            chosen.what = what;
            conversion_given = true;
        } else if (is(argument, "--encoding")) {
            const auto name = value_of(i, "--encoding");
            if (!name) return usage_error{"--encoding needs cp932, utf-8 or auto"};
            if (!set_encoding(chosen, *name)) {
                return usage_error{"unknown encoding '" + std::string(*name) +
                                   "' (cp932, utf-8 or auto)"};
            }
        } else if (argument == "-o" || is(argument, "--output-dir")) {
            // The short form takes its value from the next argument alone: "-oout" is an unknown
            // option.
            const auto folder = argument == "-o" ? value_of(i, "-o") : value_of(i, "--output-dir");
            if (!folder) return usage_error{std::string(argument) + " needs a folder, DIR"};
            if (folder->empty()) return usage_error{"DIR is empty"};
            chosen.output_dir = std::string(*folder);
        } else {
            return usage_error{"unknown option '" + std::string(argument) + "'"};
        }
    }
    // Help and version skip the FILE rules below, but an error met in the pass has already been
    // returned.
    if (chosen.help || chosen.version) return chosen;
    if (!chosen.output_dir) {
        if (chosen.files.size() > 1) {
            return usage_error{"more than one FILE given (several go to a folder with -o DIR)"};
        }
        return chosen;
    }
    if (chosen.files.empty()) return usage_error{"-o DIR needs at least one FILE"};
    // This also refuses a "-" that came after "--".
    for (const std::string& file : chosen.files) {
        if (file == "-") {
            return usage_error{"-o DIR takes each FILE by its name; standard input (-) has none"};
        }
    }
    return chosen;
}

}  // namespace bidloom::cli
