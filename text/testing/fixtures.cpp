/*
 * Reads fenced examples out of text files for parameterised tests, and gives tests whole-file
 * reads and throwaway folders. The loader walks a file line by line, gathers each example's
 * readable sections, and converts them to code page 932 when the closing fence is met.
 */
#include "text/testing/fixtures.hpp"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "text/testing/cp932.hpp"

namespace bidloom::testing {

namespace {

constexpr std::string_view fence = "````````````````````````````````";

bool is_opening(std::string_view line) {
    return line.starts_with(fence) && line.substr(fence.size()) == " example";
}

}  // namespace

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Through the stream's buffer, not byte by byte: the large files' tests read a hundred
    // mebibytes, which an unoptimised byte loop takes tens of seconds for.
    std::ostringstream content;
    // A file that did not open inserts nothing, which leaves the result empty instead of throwing.
    content << in.rdbuf();
    return std::move(content).str();
}

std::vector<example> load_examples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0: the whole path is the
    // name.
    const std::string base = path.substr(path.find_last_of("/\\") + 1);
    std::vector<example> examples;
    std::string line;
    int number = 0;
    example* open = nullptr;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (open == nullptr) {
            if (is_opening(line)) {
                // One empty section is there from the start, so back() below is valid before any
                // "." line.
                examples.push_back(example{base, number, {""}, {}});
                // Points into the vector, which grows only while no example is open, so the
                // pointer stays valid until the closing fence.
                open = &examples.back();
            }
        } else if (line == fence) {
            for (const std::string& section : open->readable_sections) {
                open->sections.push_back(cp932(section));
            }
            open = nullptr;
        } else if (line == ".") {
            open->readable_sections.emplace_back();
        } else {
            // The lines "a", "b", ".", "c" give the two sections "ab" and "c".
            open->readable_sections.back() += line;
        }
    }
    if (open != nullptr) {
        throw std::runtime_error(path + ":" + std::to_string(open->line) + ": example not closed");
    }
    return examples;
}

std::string example_name(const example& e) {
    return "line_" + std::to_string(e.line);
}

void PrintTo(const example& e, std::ostream* os) {
    *os << e.file << ":" << e.line;
    for (const std::string& section : e.readable_sections) *os << " | " << section;
}

temporary_folder::temporary_folder() {
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The counter separates folders made within one process at the same clock reading; the stamp
    // helps to separate processes.
    path_ = std::filesystem::temp_directory_path() /
            ("bidloom-test-" + std::to_string(stamp) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(path_);
}

temporary_folder::~temporary_folder() {
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing, as a destructor must not.
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace bidloom::testing
