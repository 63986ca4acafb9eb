#pragma once
// The program from start-up to its end, on any window layer.

#include <filesystem>

#include "platform/services.hpp"
#include "platform/window_layer.hpp"

namespace bidloom::app {

// Runs Bidloom in MAINFORM, which the window layer has built from form::mainform and shown: the
// start-up sequence, then the event loop until the program ends. `argument` is the command-line
// file name (empty for none). Returns the exit status: 0 for an orderly end, 1 after a fatal error
// or a stop.
int run(platform::window_layer& window, platform::services& system,
        const std::filesystem::path::string_type& argument);

}  // namespace bidloom::app
