#pragma once
// The window layer of the Linux program in Qt 6 Widgets: the operations of the window_layer
// interface on the window built from a window description (form::mainform unless told) and shown
// by the constructor; needs a QApplication that outlives it.

#include <memory>
#include <string>
#include <string_view>

#include "form/description/window_description.hpp"
#include "platform/window_layer.hpp"

class QWidget;

namespace bidloom::platform::qt {

class window final : public window_layer {
  public:
    explicit window(const form::window_description& description = form::mainform);
    ~window() override;
    window(const window&) = delete;
    window& operator=(const window&) = delete;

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

    // The widget behind a handle, nullptr once the window is gone; for the tests and the
    // screenshot.
    QWidget* widget(handle target) const;
    // The preview window (its parts by the functions of preview.hpp), nullptr until the seller
    // first opened it and once MAINFORM is gone; for the tests and the screenshot.
    QWidget* preview_window() const;

    struct parts;

  private:
    std::unique_ptr<parts> parts_;
};

}  // namespace bidloom::platform::qt
