#pragma once
// The whole program on the Qt window layer, as the program's and the fault tests drive it: the
// seller's steps are played one at a time whenever the program waits for input, with the real
// Linux services behind a folder and a date of the test's own.

#include <QWidget>
#include <QWindow>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/qt/services.hpp"
#include "platform/qt/window.hpp"
#include "platform/services.hpp"
#include "platform/window_layer.hpp"

namespace bidloom::qt_testing {

namespace fs = std::filesystem;

// The Qt window layer with the seller in front of it: each time the program's loop waits for a
// window message, the next step of the seller's input is made. With no step left the seller
// closes the window, so that a program that fails to end by itself still returns.
class seller_at_window final : public platform::window_layer {
  public:
    platform::qt::window window;
    std::deque<std::function<void()>> steps;
    bool ran_out_of_steps = false;

    void attach(platform::event_sink& sink) override { window.attach(sink); }
    void attach_preview(platform::preview_source& source) override {
        window.attach_preview(source);
    }
    platform::handle form() override { return window.form(); }
    platform::handle control(std::string_view name) override { return window.control(name); }
    void set_text(platform::handle target, std::string_view text) override {
        window.set_text(target, text);
    }
    std::string get_text(platform::handle target) override { return window.get_text(target); }
    void show(platform::handle target, bool visible) override { window.show(target, visible); }
    void give_focus(platform::handle target) override { window.give_focus(target); }
    platform::answer ask(platform::handle owner, std::string_view caption,
                         std::string_view text) override {
        return window.ask(owner, caption, text);
    }
    void tell(platform::handle owner, std::string_view caption, std::string_view text) override {
        window.tell(owner, caption, text);
    }
    void show_notice(platform::notice_kind kind, std::string_view caption,
                     std::string_view text) override {
        window.show_notice(kind, caption, text);
    }
    void process_pending() override { window.process_pending(); }
    void process_one() override {
        if (steps.empty()) {
            ran_out_of_steps = true;
            if (QWidget* form = window.widget(window.form())) form->close();
            window.process_pending();
            return;
        }
        auto step = std::move(steps.front());
        steps.pop_front();
        step();
        window.process_pending();
    }
    bool form_exists() override { return window.form_exists(); }

    QWidget* widget(const char* name) { return window.widget(window.control(name)); }
    QWindow* qwindow() { return window.widget(window.form())->windowHandle(); }
    std::string text(const char* name) { return window.get_text(window.control(name)); }
    std::string title() { return window.get_text(window.form()); }
};

// The real services, but the program's own file in a folder of the test's own and a fixed date.
class test_services final : public platform::services {
  public:
    explicit test_services(fs::path folder) : folder_(std::move(folder)) {}
    platform::qt::services real;

    fs::path own_path() override { return folder_ / "bidloom"; }
    std::string program_text(std::u16string_view text) override { return real.program_text(text); }
    std::string path_text(const fs::path& path) override { return real.path_text(path); }
    platform::local_date today() override { return {2001, 7, 24}; }
    platform::clipboard_result put_on_clipboard(std::string_view text) override {
        return real.put_on_clipboard(text);
    }
    std::string read_file(const fs::path& file) override { return real.read_file(file); }
    std::unique_ptr<platform::staged_file> stage_file(const fs::path& file,
                                                      std::string_view bytes) override {
        return real.stage_file(file, bytes);
    }
    void replace_pair(platform::staged_file& first, platform::staged_file& second) override {
        real.replace_pair(first, second);
    }
    bool is_installed_copy(const fs::path::string_type& program_folder) override {
        return real.is_installed_copy(program_folder);
    }
    bool may_create_files_in(const fs::path::string_type& folder) override {
        return real.may_create_files_in(folder);
    }
    fs::path user_data_folder() override { return real.user_data_folder(); }
    void make_folder(const fs::path& folder) override { real.make_folder(folder); }

  private:
    fs::path folder_;
};

inline std::string file_content(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Through the stream's buffer, not byte by byte: the large files' tests read a hundred
    // mebibytes, which an unoptimised byte loop takes tens of seconds for.
    std::ostringstream content;
    content << in.rdbuf();
    return std::move(content).str();
}

}  // namespace bidloom::qt_testing
