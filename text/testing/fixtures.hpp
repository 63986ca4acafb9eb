#pragma once
// Example files: prose, and examples fenced as
//   ```````````````````````````````` example
//   input
//   .
//   expected
//   ````````````````````````````````
// Inside an example, a line "." separates sections; the file's own line breaks are not part of the
// data (write ⏎␊ for CR LF), so the lines of one section are joined. The sections are readable
// texts (text/testing/cp932.hpp), turned into code page 932 here.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace bidloom::testing {

struct example {
    std::string file;  // base name, for messages and test names
    int line = 0;      // line of the opening fence
    std::vector<std::string> readable_sections;
    std::vector<std::string> sections;  // code page 932
};

// Throws std::runtime_error when the file cannot be read or an example is left open.
std::vector<example> load_examples(const std::string& path);

// For parameterised tests: "line_12".
std::string example_name(const example& e);

void PrintTo(const example& e, std::ostream* os);

// The bytes of a file that a test wrote or a program made; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// A fresh folder, removed with everything in it at the end.
class temporary_folder {
  public:
    temporary_folder();
    ~temporary_folder();
    temporary_folder(const temporary_folder&) = delete;
    temporary_folder& operator=(const temporary_folder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace bidloom::testing
