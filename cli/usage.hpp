#pragma once
// What bidloom-convert says of itself, written once: the text of --help and the manual page
// bidloom-convert(1) are both made from it.

#include <string>
#include <string_view>

namespace bidloom::cli {

// The text of --help, its lines at most 79 columns wide.
std::string usage_text();

// The manual page, in the man macros of roff, for the version and the date (YYYY-MM-DD) given.
std::string manual_page(std::string_view version, std::string_view date);

// Text as roff reads it: hyphens as minus signs (options are typed so), backslashes as
// themselves, no control character at a line's start.
std::string roff_text(std::string_view text);

}  // namespace bidloom::cli
