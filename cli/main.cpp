// bidloom-convert: Bidloom's conversions for many descriptions at once.

#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bidloom_version.h"
#include "cli/io.hpp"
#include "cli/options.hpp"
#include "cli/pipeline.hpp"
#include "cli/workers.hpp"

// What the converter cannot take in (memory running out) ends it with the runtime's own report.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
    using namespace bidloom::cli;
    use_binary_standard_streams();
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto parsed = parse_arguments(arguments);
    if (const auto* error = std::get_if<usage_error>(&parsed)) {
        std::fprintf(stderr, "bidloom-convert: %s\nTry 'bidloom-convert --help'.\n",
                     error->message.c_str());
        return bad_input;
    }
    const options& chosen = std::get<options>(parsed);
    if (chosen.help || chosen.version) {
        const std::string said =
            chosen.help ? usage_text() : std::string("bidloom-convert " BIDLOOM_VERSION "\n");
        if (write_all(stdout, said)) return success;
        std::fprintf(stderr, "bidloom-convert: cannot write standard output\n");
        return bad_input;
    }

    std::string reason;
    auto input = chosen.file.empty() ? read_all(stdin, reason) : read_file(chosen.file, reason);
    if (!input) {
        std::fprintf(stderr, "bidloom-convert: cannot read %s: %s\n",
                     chosen.file.empty() ? "standard input" : chosen.file.c_str(), reason.c_str());
        return bad_input;
    }
    conversion_settings settings;
    settings.workers = available_processors();
    settings.input_read = [&] { input.reset(); };
    const converted result = run_conversion(input->view(), chosen, settings);
    if (result.status != success) {
        write_all(stderr, result.message);
        return result.status;
    }
    for (const auto& piece : result.pieces) {
        if (!write_all(stdout, piece.view())) {
            std::fprintf(stderr, "bidloom-convert: cannot write standard output\n");
            return bad_input;
        }
    }
    return success;
}
