// bidloom-convert: Bidloom's conversions for many descriptions at once.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include "bidloom_version.h"
#include "cli/io.hpp"
#include "cli/options.hpp"
#include "cli/output_folder.hpp"
#include "cli/pipeline.hpp"
#include "cli/usage.hpp"
#include "cli/workers.hpp"

namespace {

using namespace bidloom::cli;

// The threads that fit: each takes the room of its stack and of its blocks, and under a limit of
// the address room (ulimit -v) no more are started than fit in half of it.
std::size_t workers_within_limit(std::size_t workers) {
#if !defined(_WIN32)
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        constexpr std::size_t room_of_one = std::size_t{16} << 20;
        const auto fit = static_cast<std::size_t>(limit.rlim_cur / 2 / room_of_one);
        return std::clamp<std::size_t>(fit, 1, workers);
    }
#endif
    return workers;
}

int convert(const options& chosen) {
    conversion_settings settings;
    settings.workers = workers_within_limit(available_processors());
    if (chosen.output_dir) return convert_into_folder(chosen, settings);
    const std::string file = chosen.input();
    settings.input_name = file.empty() ? "standard input" : file;
    opened_input input;
    try {
        input = open_input(file);
    } catch (const input_failure& failed) {
        std::fprintf(stderr, "bidloom-convert: cannot read %s: %s\n", settings.input_name.c_str(),
                     failed.reason.c_str());
        return bad_input;
    }
    // Written to, the input would be read back or overwritten as it is read (f >> f, f 1<> f).
    if (input.id && input.id == regular_file_id(standard_output)) {
        std::fprintf(stderr, "bidloom-convert: %s: input file is output file\n",
                     settings.input_name.c_str());
        return bad_input;
    }
    const stream_outcome outcome =
        stream_conversion(*input.source, chosen, settings,
                          [](std::string_view bytes) { return write_all(standard_output, bytes); });
    std::fputs(outcome.warning.c_str(), stderr);
    if (outcome.status != success) {
        std::fputs(outcome.message.c_str(), stderr);
        return outcome.status;
    }
    return success;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // The threads allocate little once their blocks have room, but an arena of a thread's own
    // reserves 64 MiB of address room, which a memory limit (ulimit -v) may not leave.
    mallopt(M_ARENA_MAX, 1);
#endif
    use_binary_standard_streams();
    try {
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
            if (write_all(standard_output, said)) return success;
            std::fprintf(stderr, "bidloom-convert: cannot write standard output\n");
            return bad_input;
        }
        return convert(chosen);
    } catch (const std::bad_alloc&) {
        std::fputs("bidloom-convert: out of memory\n", stderr);
    } catch (const std::length_error&) {
        std::fputs("bidloom-convert: out of memory\n", stderr);
    } catch (const std::exception& failed) {
        std::fprintf(stderr, "bidloom-convert: %s\n", failed.what());
    }
    return bad_input;
}
