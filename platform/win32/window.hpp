#pragma once
// MAINFORM built with the Win32 API from the window description: the window layer of bidloom.exe.

#include <memory>
#include <string_view>

#include "form/description/window_description.hpp"
#include "platform/window_layer.hpp"

namespace bidloom::platform::win32 {

class window final : public window_layer {
  public:
    // Registers the window class and creates the window with its controls, hidden. Throws
    // platform::failure when the system refuses.
    explicit window(const form::window_description& description);
    ~window() override;
    window(const window&) = delete;
    window& operator=(const window&) = delete;

    // Shows the window with the show state that the process was started with and paints it.
    void show_window(int show_state);

    void attach(event_sink& sink) override;
    void attach_preview(preview_source& source) override;
    handle form() override;
    handle control(std::string_view name) override;
    void set_text(handle target, std::string_view text) override;
    std::string get_text(handle target) override;
    void show(handle target, bool visible) override;
    void give_focus(handle target) override;
    answer ask(handle owner, std::string_view caption, std::string_view text) override;
    void tell(handle owner, std::string_view caption, std::string_view text) override;
    void show_notice(notice_kind kind, std::string_view caption, std::string_view text) override;
    void process_pending() override;
    void process_one() override;
    bool form_exists() override;

    struct parts;

  private:
    std::unique_ptr<parts> parts_;
};

// The notices before MAINFORM exists or after it is gone: a box with no owner.
void show_notice_without_window(notice_kind kind, std::string_view caption, std::string_view text);

}  // namespace bidloom::platform::win32
