#pragma once
// A whole run of the program in the memory window, with its files in a temporary folder of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/memory/services.hpp"
#include "platform/memory/window.hpp"
#include "text/testing/fixtures.hpp"

namespace bidloom::testing {

using memory_window = platform::memory::window;
using memory_services = platform::memory::services;
using platform::memory::message_box;
using platform::memory::notice;
using platform::memory::raised_event;
using platform::memory::seller_input;

// Code page 932 bytes of readable text; the test fails where code page 932 cannot hold a character.
std::string sjis(std::u16string_view text);

// The CR LF bytes of an ED_FORM text, written with "\n" between lines for readability.
std::string lines(std::string_view text);

// The parts of a fatal-error notice's text; nothing when the text has another form.
struct fatal_error_parts {
    unsigned line;
    int error_number;
    std::string explanation;
};
std::optional<fatal_error_parts> read_fatal_error(std::string_view text);

// The window showed one notice: the fatal error with the system's `number` and its explanation.
::testing::AssertionResult told_system_error(const memory_window& window, int number);

// The TEXT-mode and HTML-mode titles.
std::string text_mode_title();
std::string html_mode_title();

class program_test : public ::testing::Test {
  protected:
    program_test();

    // Runs the program to its end; the status it ends with.
    int run(const std::filesystem::path& file_name = {});
    // The same in another window, with this test's services.
    int app_run(memory_window& other, const std::filesystem::path& file_name = {});

    // A file's bytes; nothing at all when it does not exist.
    std::optional<std::string> file(const std::filesystem::path& name) const;
    void write_file(const std::filesystem::path& name, std::string_view bytes) const;

    temporary_folder folder;
    memory_window window;
    memory_services system;
};

}  // namespace bidloom::testing
