#pragma once
// What a handler and the start-up work with: the program state and the platform, reached through
// calls that turn a platform failure into a fatal error carrying the caller's source line.

#include <filesystem>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>

#include "form/program_state.hpp"
#include "platform/services.hpp"
#include "platform/window_layer.hpp"

namespace bidloom::form {

// A failed platform operation: the error number, the system's text for it (code page 932, may be
// empty), and the source line of the call that failed.
struct fatal_error {
    int error_number;
    std::string explanation;
    unsigned line;
};

// Unwinds to the end of the program: the seller chose to quit.
struct program_ended {};

// Unwinds to the end of the program after the stop notice of start-up.
struct program_stopped {
    unsigned line;
};

class program_context {
  public:
    using where = std::source_location;

    program_context(platform::window_layer& window, platform::services& system,
                    program_state& program)
        : state(program), window_(window), system_(system) {}

    program_state& state;

    // The window layer.
    platform::handle form(where at = where::current());
    platform::handle control(std::string_view name, where at = where::current());
    void set_text(platform::handle target, std::string_view text, where at = where::current());
    std::string get_text(platform::handle target, where at = where::current());
    void show(platform::handle target, bool visible, where at = where::current());
    void give_focus(platform::handle target, where at = where::current());
    platform::answer ask(platform::handle owner, std::string_view caption, std::string_view text,
                         where at = where::current());
    void tell(platform::handle owner, std::string_view caption, std::string_view text,
              where at = where::current());
    void process_pending(where at = where::current());
    void process_one(where at = where::current());
    bool form_exists(where at = where::current());

    // The services.
    std::filesystem::path own_path(where at = where::current());
    platform::local_date today(where at = where::current());
    platform::clipboard_result put_on_clipboard(std::string_view text, where at = where::current());
    std::string read_file(const std::filesystem::path& file, where at = where::current());
    std::string program_text(std::u16string_view text, where at = where::current());
    // A file's new content staged beside it for replace_pair, and the line that staged it: a
    // failure with this file, also in replace_pair, names that line.
    struct staged {
        std::unique_ptr<platform::staged_file> file;
        unsigned line;
    };
    staged stage_file(const std::filesystem::path& file, std::string_view bytes,
                      where at = where::current());
    void replace_pair(const staged& first, const staged& second, where at = where::current());
    // The folder of both output files by the rule of form/output_folder.hpp.
    std::filesystem::path::string_type output_folder(
        const std::filesystem::path::string_type& program_folder, where at = where::current());

    // Fails the way a platform operation does, from the caller's line.
    [[noreturn]] void fail(int error_number, where at = where::current());

    // The end operation.
    [[noreturn]] void end_program() { throw program_ended{}; }
    [[noreturn]] void stop(where at = where::current()) { throw program_stopped{at.line()}; }

    // The notices, captioned with the program file's base name once start-up has learnt it.
    void set_program_file(const std::filesystem::path& own_file);
    void show_fatal_notice(const fatal_error& error);
    void show_stop_notice(unsigned line);

  private:
    platform::window_layer& window_;
    platform::services& system_;
    std::string notice_caption_;
};

}  // namespace bidloom::form
