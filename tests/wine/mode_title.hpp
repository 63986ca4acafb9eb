#pragma once
// The main window's caption in a mode, as the tests look for the window by it.

#include <string>
#include <string_view>

#include "form/description/captions.hpp"

namespace bidloom::wine_tests {

inline std::string mode_title(std::string_view suffix) {
    return std::string(form::title_base) + std::string(suffix);
}

}  // namespace bidloom::wine_tests
