#include "cli/output_folder.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include "cli/io.hpp"
#include "cli/output_file.hpp"

namespace bidloom::cli {

namespace {

struct file_result {
    exit_status status = success;
    std::string said;  // for standard error
};

std::string said(const std::string& message) {
    return "bidloom-convert: " + message + "\n";
}

// Two names of one folder that are the same file: letter case does not tell them apart on
// Windows.
std::string name_key(std::string name) {
#ifdef _WIN32
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
#endif
    return name;
}

file_result convert_file(const std::string& file, const std::string& output, const options& chosen,
                         conversion_settings settings) {
    settings.input_name = file;
    settings.name_in_messages = true;
    opened_input input;
    try {
        input = open_input(file);
    } catch (const input_failure& failed) {
        return {bad_input, said("cannot read " + file + ": " + failed.reason)};
    }
    // The output would replace the input itself.
    if (input.id) {
        if (const auto existing = open_input_id(output); existing && *existing == *input.id) {
            return {bad_input, said(file + ": input file is output file")};
        }
    }
    std::optional<replacement_file> result;
    try {
        result.emplace(output);
    } catch (const output_failure& failed) {
        return {bad_input, said("cannot write " + output + ": " + failed.reason)};
    }
    const int fd = result->descriptor();
    const stream_outcome outcome = stream_conversion(
        *input.source, chosen, settings,
        [fd](std::string_view bytes) { return write_all(fd, bytes); }, "cannot write " + output);
    file_result done{outcome.status, outcome.warning + outcome.message};
    if (outcome.status != success) return done;  // the temporary file goes
    try {
        result->put_in_place();
    } catch (const output_failure& failed) {
        return {bad_input, done.said + said("cannot write " + output + ": " + failed.reason)};
    }
    return done;
}

}  // namespace

std::vector<std::string> output_names(const std::string& folder,
                                      const std::vector<std::string>& files) {
    std::vector<std::string> names;
    names.reserve(files.size());
    for (const std::string& file : files) {
        const std::filesystem::path name = std::filesystem::path(file).filename();
        names.push_back((std::filesystem::path(folder) / name.stem()).string() + ".html");
    }
    return names;
}

exit_status convert_into_folder(const options& chosen, const conversion_settings& settings) {
    const std::string& folder = *chosen.output_dir;
    // The umask is read while no other thread runs.
    replacement_file::read_umask();
    std::error_code failed;
    if (!std::filesystem::is_directory(folder, failed)) {
        const std::string reason = failed ? failed.message() : "it is not a folder";
        std::fputs(said("cannot write to " + folder + ": " + reason).c_str(), stderr);
        return bad_input;
    }
    const std::vector<std::string> outputs = output_names(folder, chosen.files);
    // Two FILEs of one NAME would write one output: nothing is converted then.
    std::map<std::string, std::size_t> first_of;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const auto [at, fresh] = first_of.try_emplace(
            name_key(std::filesystem::path(outputs[i]).filename().string()), i);
        if (!fresh) {
            std::fputs(said(chosen.files[at->second] + " and " + chosen.files[i] +
                            " would both be written to " + outputs[i])
                           .c_str(),
                       stderr);
            return bad_input;
        }
    }
    // One file after the other, each on the threads that pay for its size: most listings are
    // small, and files side by side would wait for each other's folder.
    exit_status worst = success;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const file_result result = convert_file(chosen.files[i], outputs[i], chosen, settings);
        std::fputs(result.said.c_str(), stderr);
        worst = std::max(worst, result.status);
    }
    return worst;
}

}  // namespace bidloom::cli
