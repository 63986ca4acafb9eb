#pragma once
// The command line of bidloom-convert.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace bidloom::cli {

enum class conversion {
    execute_and_convert,  // Execute, then one click on "変換"
    breaks_only,          // Execute only
    marks_only,           // one click on "変換" on an HTML-mode text
};

enum class input_encoding {
    detected,  // found from the bytes, as the window finds the encoding of a file given at start
    cp932,
    utf8,
};

struct options {
    conversion what = conversion::execute_and_convert;
    input_encoding encoding = input_encoding::detected;
    // The FILEs as given: without -o none (standard input) or one, "-" being standard input too;
    // with -o one or more, each by its name.
    std::vector<std::string> files;
    // -o DIR (--output-dir DIR): each FILE's result goes to DIR/NAME.html.
    std::optional<std::string> output_dir;
    bool help = false;
    bool version = false;

    // The one input without -o, empty for standard input.
    std::string input() const {
        return files.empty() || files[0] == "-" ? std::string() : files[0];
    }
};

// A usage error, said in a sentence.
struct usage_error {
    std::string message;
};

// `arguments` without the program name.
std::variant<options, usage_error> parse_arguments(std::span<const std::string_view> arguments);

}  // namespace bidloom::cli
