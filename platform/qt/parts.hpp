#pragma once
// What the Qt window layer keeps: the window's widgets by handle and the rules that turn input into
// events. Private to platform/qt.

#include <QPointer>
#include <QSize>
#include <QWidget>
#include <array>
#include <memory>
#include <string_view>

#include "form/description/window_description.hpp"
#include "platform/qt/window.hpp"

class QLabel;
class QMenu;

namespace bidloom::platform::qt {

inline constexpr handle form_handle = 1;
// Controls follow in creation order: the first one is 2.
inline constexpr handle first_control_handle = 2;

class input_rules;

struct window::parts {
    explicit parts(const form::window_description& form_description);
    ~parts();

    const form::window_description& description;
    QPointer<QWidget> form;
    std::array<QPointer<QWidget>, form::control_count> controls;
    event_sink* sink = nullptr;
    preview_source* preview = nullptr;
    // Set when the window accepted a close request; the widgets are deleted once Qt has finished
    // delivering that request.
    bool closed = false;
    std::unique_ptr<input_rules> rules;
    QPointer<QMenu> copy_menu;
    // The preview window, made when the seller first asks for it.
    QPointer<QWidget> preview_view;
    // The frame size the window manager reported last, by which the client area was made smaller.
    QSize frame_allowance{0, 0};

    static place place_of(handle target) {
        return target >= first_control_handle ? target - first_control_handle : window_itself;
    }
    handle handle_of(const QWidget* widget) const;
    // The client size that gives the described outer size with the frame the window manager draws.
    void fit_frame();
    // Deletes the widgets of a window that was closed.
    void destroy_if_closed();
};

// Creates the window and its controls from the description (hidden), into `into`.
void build_window(window::parts& into);

// What screen readers are told (accessibility.cpp). A new label for the place `at` of the
// description: one whose accessible interface offers the press action and names its key where a
// key clicks it, a plain QLabel otherwise.
QLabel* new_label(QWidget* form, window::parts& parts, place at);
// After the text of the label at `at` was set (and once the window is built, for the label that
// names the edit box): the edit box's name where this label names it, and the label's own
// description where that tells its value.
void follow_label_text(window::parts& parts, place at);

// The rules that turn user input into the events of the window and its controls, the one place
// that raises them, and the keyboard rules of the form: an event filter on the window and every
// control, and the signals of the buttons and the edit box.
class input_rules final : public QObject {
  public:
    // Watches the window built into `form_parts` and every control of it.
    explicit input_rules(window::parts& form_parts);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The click of a label by its key or a screen reader's press action: raised as the mouse
    // raises it, only while the label is shown and no box holds the window.
    void press_label(QWidget* label) const;

  private:
    void raise(handle source, event_kind kind) const;
    bool tab_ring(QWidget* widget, QEvent* event);
    bool button_keys(QWidget* button, QEvent* event);
    bool label_mouse(QWidget* label, QEvent* event);
    bool edit_box_events(QWidget* edit, QEvent* event);
    bool form_events(QWidget* form, QEvent* event);

    window::parts& parts_;
};

}  // namespace bidloom::platform::qt
