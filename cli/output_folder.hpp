#pragma once
// Many files in one run: `-o DIR FILE...` writes each FILE's result to DIR/NAME.html, NAME being
// FILE's name without its last extension, each file read in its own encoding.

#include <string>
#include <vector>

#include "cli/options.hpp"
#include "cli/pipeline.hpp"

namespace bidloom::cli {

// DIR/NAME.html for each FILE.
std::vector<std::string> output_names(const std::string& folder,
                                      const std::vector<std::string>& files);

// Converts every FILE of `chosen` into its output in `chosen.output_dir`, one after the other,
// with the messages of each file on standard error. A file that fails leaves its output as it was
// (none, where there was none) and is named on standard error. Returns the worst exit status of
// all.
exit_status convert_into_folder(const options& chosen, const conversion_settings& settings);

}  // namespace bidloom::cli
