#pragma once
// What a handler and the start-up work with: the program state and the platform, reached through
// calls that turn a platform failure into a fatal error naming the caller's place (form/sites.hpp).

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "form/program_state.hpp"
#include "form/sites.hpp"
#include "platform/services.hpp"
#include "platform/window_layer.hpp"

namespace bidloom::form {

// A failed platform operation: the error number, the system's text for it (code page 932, may be
// empty), and the place of the call that failed.
struct fatal_error {
    int error_number;
    std::string explanation;
    site at;
};

// Unwinds to the end of the program: the seller chose to quit.
struct program_ended {};

// Unwinds to the end of the program after the stop notice of start-up.
struct program_stopped {
    site at;
};

class program_context {
  public:
    program_context(platform::window_layer& window, platform::services& system,
                    program_state& program)
        : state(program), window_(window), system_(system) {}

    program_state& state;

    // Each call names its place (`at`), whose number the fatal-error notice shows when it fails.

    // The window layer.
    platform::handle form(site at);
    platform::handle control(std::string_view name, site at);
    void set_text(platform::handle target, std::string_view text, site at);
    std::string get_text(platform::handle target, site at);
    void show(platform::handle target, bool visible, site at);
    void give_focus(platform::handle target, site at);
    platform::answer ask(platform::handle owner, std::string_view caption, std::string_view text,
                         site at);
    void tell(platform::handle owner, std::string_view caption, std::string_view text, site at);
    void process_pending(site at);
    void process_one(site at);
    bool form_exists(site at);

    // The services.
    std::filesystem::path own_path(site at);
    platform::local_date today(site at);
    platform::clipboard_result put_on_clipboard(std::string_view text, site at);
    std::string read_file(const std::filesystem::path& file, site at);
    std::string program_text(std::u16string_view text, site at);
    // A file's new content staged beside it for replace_pair, and the place that staged it: a
    // failure with this file, also in replace_pair, names that place.
    struct staged {
        std::unique_ptr<platform::staged_file> file;
        site at;
    };
    staged stage_file(const std::filesystem::path& file, std::string_view bytes, site at);
    void replace_pair(const staged& first, const staged& second, site at);
    // The folder of both output files by the rule of form/output_folder.hpp.
    std::filesystem::path::string_type output_folder(
        const std::filesystem::path::string_type& program_folder, site at);

    // Fails the way a platform operation does, at the caller's place.
    [[noreturn]] void fail(int error_number, site at);

    // The end operation.
    [[noreturn]] void end_program() { throw program_ended{}; }
    [[noreturn]] void stop(site at) { throw program_stopped{at}; }

    // The notices, captioned with the program file's base name once start-up has learnt it.
    void set_program_file(const std::filesystem::path& own_file);
    void show_fatal_notice(const fatal_error& error);
    void show_stop_notice(site at);

  private:
    platform::window_layer& window_;
    platform::services& system_;
    std::string notice_caption_;
};

}  // namespace bidloom::form
