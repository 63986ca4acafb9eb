#pragma once
// The window MAINFORM as data: every setting of the window and of its eleven controls at start.
// Both window layers build the window from this one description.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "form/description/captions.hpp"

namespace bidloom::form {

struct colour {
    std::uint8_t red, green, blue;
};

struct font_description {
    std::string_view face;  // code page 932
    int points;
    bool bold;  // weight 700, else 400
    bool italic;
};

enum class control_kind { edit_box, command_button, label };
enum class alignment { left, centre };

struct control_description {
    std::string_view name;
    control_kind kind;
    std::string_view text;    // code page 932
    int x, y, width, height;  // in MAINFORM's client area, outer size
    font_description font;
    colour text_colour;
    colour background;
    alignment align;
    bool wraps;  // labels: words wrap; otherwise text past the width is cut off
    bool visible_at_start;
    bool tab_stop;
    bool default_button;
};

// MAINFORM has eleven controls.
inline constexpr std::size_t control_count = 11;

// A label that Alt with `key` and a screen reader's press action click as the mouse does, while
// it is shown.
struct key_label {
    std::string_view name;
    char key;  // an upper-case letter
};

// What a screen reader is told beyond the captions, and the labels that keys click.
struct access_description {
    // The label whose text names the edit box: the instruction above it.
    std::string_view edit_box_label;
    // The label described as these words followed by its text (the auction's length).
    std::string_view described_label;
    std::string_view description_words;
    std::array<key_label, 3> key_labels;
};

struct window_description {
    std::string_view name;
    std::string_view title;   // at creation, before start-up sets the mode title
    int x, y, width, height;  // on the screen, outer size with frame and title bar
    colour background;
    font_description font;  // for text printed on the window itself (the program prints none)
    std::string_view copy_menu, copy_text_item, copy_graphic_item;
    // The item after the copy menu that opens the preview window, and that window's title.
    std::string_view preview_item, preview_title;
    std::array<control_description, control_count>
        controls;  // in creation order, which is also the Tab order
    access_description access;
};

namespace colours {
inline constexpr colour black{0, 0, 0};
inline constexpr colour white{255, 255, 255};
inline constexpr colour light_grey{192, 192, 192};
inline constexpr colour red{255, 0, 0};
inline constexpr colour navy{0, 0, 128};
inline constexpr colour yellow{255, 255, 0};
inline constexpr colour green{0, 128, 0};
}  // namespace colours

namespace detail {
using enum control_kind;
using enum alignment;
using namespace colours;

// Font sizes in points, as the seller's display turns them into pixels.
inline constexpr font_description edit_font{gothic_face, 11, false, false};
inline constexpr font_description button_font{pgothic_face, 11, false, false};
inline constexpr font_description message_font{pgothic_face, 12, true, false};
inline constexpr font_description date_font{gothic_face, 10, true, true};
inline constexpr font_description days_font{gothic_face, 11, true, true};
inline constexpr font_description convert_font{pgothic_face, 10, true, false};

// clang-format off
// name, kind, text, x, y, width, height, font, text colour, background, alignment, wraps, visible, Tab stop, default
inline constexpr std::array<control_description, control_count> mainform_controls{{
    {"ED_FORM", edit_box, "", 8, 24, 496, 168, edit_font, black, white, left, false, true, true, false},
    {"BT_1", command_button, execute_caption, 16, 200, 88, 24, button_font, black, white, centre, false, true, true, true},
    {"BT_2", command_button, clear_caption, 128, 200, 88, 24, button_font, black, white, centre, false, true, true, false},
    {"T_MSG", label, text_mode_message, 16, 8, 368, 16, message_font, red, light_grey, left, true, true, false, false},
    {"BT_3", command_button, cancel_caption, 264, 200, 80, 24, button_font, black, white, centre, false, true, true, false},
    {"T_TODAY", label, "", 408, 200, 96, 16, date_font, navy, white, left, true, true, false, false},
    {"T_EDDAY", label, "", 408, 216, 96, 16, date_font, red, yellow, left, false, true, false, false},
    {"T_CTDAY", label, "", 360, 216, 40, 16, days_font, red, white, centre, false, true, false, false},
    {"T_END", label, days_heading, 360, 200, 40, 16, days_font, black, light_grey, centre, false, true, false, false},
    {"T_CNVGO", label, convert_caption, 400, 8, 32, 16, convert_font, green, white, centre, false, false, false, false},
    {"T_CNVNG", label, undo_caption, 440, 8, 32, 16, convert_font, green, white, centre, false, false, false, false},
}};
// clang-format on
}  // namespace detail

// The edit box is multi-line with both scroll bars, no wrapping, no automatic vertical scrolling
// and a sunken edge; buttons are push buttons; labels have no border. Those follow from the kinds.
inline constexpr window_description mainform{
    "MAINFORM",
    form_title_at_creation,
    52,
    103,
    520,
    260,
    colours::light_grey,
    {gothic_face, 18, false, false},
    copy_menu,
    copy_text_item,
    copy_graphic_item,
    preview_item,
    preview_title,
    detail::mainform_controls,
    // 変換 by Alt+H (henkan), 取消 by Alt+T (torikeshi), the day count by Alt+N (nissū).
    {"T_MSG",
     "T_CTDAY",
     auction_length_words,
     {{{"T_CNVGO", 'H'}, {"T_CNVNG", 'T'}, {"T_CTDAY", 'N'}}}},
};

// The pixel height of a font of `points` on a display of `vertical_pixels` over `height_mm`
// millimetres, rounded to the nearest pixel; requested as the character height.
constexpr int font_pixel_height(int points, int vertical_pixels, int height_mm) {
    const long long numerator = 1LL * points * vertical_pixels * 254;
    const long long denominator = 1LL * height_mm * 720;
    return static_cast<int>((2 * numerator + denominator) / (2 * denominator));
}

}  // namespace bidloom::form
