// bidloom.exe on a display of each scale (96, 120, 144 and 192 dots an inch, one Wine prefix
// each, the scale given in BIDLOOM_DISPLAY_DPI): the window is the described one magnified by
// dpi / 96, and every text fits inside its control in the control's own font.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "form/description/captions.hpp"
#include "form/description/window_description.hpp"
#include "platform/win32/display_scale.hpp"
#include "platform/win32/fonts.hpp"
#include "tests/wine/driver.hpp"
#include "tests/wine/font_probe.hpp"

namespace bidloom::wine_tests {
namespace {

using platform::win32::scaled;

// An unset variable means 96; text that is not a number becomes 0 through atoi, which the
// comparison with the display's own figure then fails.
int expected_dpi() {
    const char* given = std::getenv("BIDLOOM_DISPLAY_DPI");
    return given == nullptr ? 96 : std::atoi(given);
}

// The reference points into form::mainform itself, nothing is copied. A misspelt name throws,
// which GoogleTest reports as a failure of the running test.
const form::control_description& described(std::string_view name) {
    for (const form::control_description& control : form::mainform.controls)
        if (control.name == name) return control;
    throw std::invalid_argument("no control of that name");
}

// The texts each control shows in either mode.
struct shown_texts {
    std::string_view control;
    // Views own no characters, so strings put here at run time must outlive the table.
    std::vector<std::string_view> texts;
};

// Built on the first call and shared from then on; a caller that wants more rows copies it first.
const std::vector<shown_texts>& texts_of_both_modes() {
    static const std::vector<shown_texts> table{
        {"BT_1", {form::execute_caption, form::confirm_caption}},
        {"BT_2", {form::clear_caption, form::back_to_text_caption}},
        {"BT_3", {form::cancel_caption}},
        {"T_MSG", {form::text_mode_message, form::html_mode_message}},
        {"T_END", {form::days_heading}},
        {"T_CNVGO", {form::convert_caption}},
        {"T_CNVNG", {form::undo_caption}},
    };
    return table;
}

// Texts measured inside bidloom.exe, in the font of its control (font_probe.dll).
class font_probe {
  public:
    // Any step may fail and leave its member null; ready() tells the outcome. The message is
    // registered by name, since Windows gives every program that registers the same string the
    // same number.
    explicit font_probe(HWND form)
        : form_(form), asked_(RegisterWindowMessageW(font_probe_message)) {
        // INVALID_HANDLE_VALUE asks for memory backed by the paging file instead of a file on
        // disk; the name is what lets another process open the same block.
        mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      sizeof(font_probe_block_layout), font_probe_block);
        if (mapping_ != nullptr)
            block_ = static_cast<font_probe_block_layout*>(
                MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        // The library is taken from the folder of this test program, so the current directory does
        // not matter.
        wchar_t own[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, own, MAX_PATH);
        library_ = LoadLibraryW((fs::path(own).parent_path() / L"font_probe.dll").c_str());
        if (library_ == nullptr) return;
        const auto hook = reinterpret_cast<HOOKPROC>(
            reinterpret_cast<void*>(GetProcAddress(library_, font_probe_hook)));
        // Hooking a thread of another process makes Windows load the library there. WH_CALLWNDPROC
        // sees messages that are sent, not those that are posted, so measure() has to send its
        // question.
        if (hook != nullptr)
            hook_ = SetWindowsHookExW(WH_CALLWNDPROC, hook, library_,
                                      GetWindowThreadProcessId(form, nullptr));
    }
    // The hook goes before the library that holds its procedure, and the view before its mapping.
    // Members left null by a failed step are skipped.
    ~font_probe() {
        if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
        if (library_ != nullptr) FreeLibrary(library_);
        if (block_ != nullptr) UnmapViewOfFile(block_);
        if (mapping_ != nullptr) CloseHandle(mapping_);
    }
    font_probe(const font_probe&) = delete;
    font_probe& operator=(const font_probe&) = delete;

    // These two suffice: block_ is set only when mapping_ is, and hook_ only when library_ is.
    bool ready() const { return block_ != nullptr && hook_ != nullptr; }

    // The text in the control's font; wrapped at words into `wrap_width` for the wrapped height.
    font_probe_answer measure(HWND control, std::wstring_view text = {}, int wrap_width = 0) {
        // Needs ready(), as block_ is used unchecked. One block serves all questions, so the
        // answer is returned as a copy and a later call does not change it.
        block_->question = {};
        // A window handle is valid in other processes too; as a 64-bit integer it takes the same
        // room whatever the pointer size.
        block_->question.control = reinterpret_cast<std::uint64_t>(control);
        block_->question.wrap_width = wrap_width;
        // Longer text is cut to leave room for the end mark. copy() writes no terminator; the
        // zeros of the cleared question provide it.
        text.substr(0, std::size(block_->question.text) - 1).copy(block_->question.text, 255);
        // Cleared before asking, so that a question nobody answers does not return the figures of
        // the previous control.
        block_->answer = {};
        DWORD_PTR ignored = 0;
        // Returns once the form's thread has handled the message, or after 5 seconds at most. The
        // result is not looked at: callers check `answered` instead.
        SendMessageTimeoutW(form_, asked_, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
        return block_->answer;
    }

  private:
    HWND form_;
    UINT asked_;
    HANDLE mapping_ = nullptr;
    font_probe_block_layout* block_ = nullptr;
    HMODULE library_ = nullptr;
    HHOOK hook_ = nullptr;
};

class DisplayScale : public ::testing::Test {
  protected:
    // Runs once, before the first fixture is built and so before any window is measured. The
    // setting belongs to the thread, the one the tests run in.
    static void SetUpTestSuite() {
        // Rectangles of another program's windows come in this program's scale otherwise.
        platform::win32::follow_display_scale_in_this_thread();
    }

    // A failed ASSERT here skips the test body, so the tests may use the form and the probe
    // unchecked.
    void SetUp() override {
        ASSERT_NE(bidloom.form(), nullptr) << "no window appeared";
        ASSERT_TRUE(bidloom.wait_started());
        ASSERT_TRUE(fonts.ready()) << "font_probe.dll is not hooked into bidloom.exe";
    }

    const int dpi = expected_dpi();
    // Declaration order matters: the program starts with the folder's path and the probe needs the
    // program's window. Destruction runs backwards, so the hook is removed before the program and
    // its folder go. Each test has its own set.
    scratch_folder folder{L"bidloom-scale"};
    running_program bidloom{folder.path};
    font_probe fonts{bidloom.form()};

    // Left and top of a client rectangle are always 0, so right and bottom are its width and
    // height.
    RECT client_rect(HWND window) const {
        RECT r{};
        GetClientRect(window, &r);
        return r;
    }
    RECT rect_in_form(HWND child) const {
        RECT r{};
        GetWindowRect(child, &r);
        // The rectangle is mapped as two points, its corners, from the screen (null) to the form's
        // client area, where the described positions are counted from.
        MapWindowPoints(nullptr, bidloom.form(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
};

TEST_F(DisplayScale, TheDisplayAndTheWindowHaveTheScaleOfThePrefix) {
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), dpi);
    ReleaseDC(nullptr, screen);
    // A window that is not DPI aware would report 96 here on any display.
    EXPECT_EQ(static_cast<int>(GetDpiForWindow(bidloom.form())), dpi);
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(bidloom.form())),
              DPI_AWARENESS_PER_MONITOR_AWARE);
}

TEST_F(DisplayScale, ClientAreaIsTheDescribedOneScaledAndTheFrameIsAddedToIt) {
    const DWORD style = static_cast<DWORD>(GetWindowLongW(bidloom.form(), GWL_STYLE));
    const DWORD extended = static_cast<DWORD>(GetWindowLongW(bidloom.form(), GWL_EXSTYLE));
    // An empty rectangle grows by the frame alone: left and top turn negative, and the differences
    // are both borders together. A described width of 500 with 6 of frame would leave a client
    // width of 494, hence 988 at 192.
    RECT frame_at_96{0, 0, 0, 0};
    ASSERT_TRUE(AdjustWindowRectExForDpi(&frame_at_96, style, FALSE, extended, 96));
    const int client_width_at_96 = form::mainform.width - (frame_at_96.right - frame_at_96.left);
    const int client_height_at_96 = form::mainform.height - (frame_at_96.bottom - frame_at_96.top);

    const RECT client = client_rect(bidloom.form());
    EXPECT_EQ(client.right, scaled(client_width_at_96, dpi));
    EXPECT_EQ(client.bottom, scaled(client_height_at_96, dpi));

    // The frame is asked for again at the real scale, because its thickness need not grow in
    // proportion; scaling the whole described window could miss by some pixels.
    RECT outer{0, 0, client.right, client.bottom};
    ASSERT_TRUE(AdjustWindowRectExForDpi(&outer, style, FALSE, extended, static_cast<UINT>(dpi)));
    RECT window{};
    GetWindowRect(bidloom.form(), &window);
    EXPECT_EQ(window.left, scaled(form::mainform.x, dpi));
    EXPECT_EQ(window.top, scaled(form::mainform.y, dpi));
    EXPECT_EQ(window.right - window.left, outer.right - outer.left);
    EXPECT_EQ(window.bottom - window.top, outer.bottom - outer.top);
    if (dpi == 96) {
        // Today's window, exactly.
        EXPECT_EQ(window.right - window.left, form::mainform.width);
        EXPECT_EQ(window.bottom - window.top, form::mainform.height);
    }
    std::printf("at %d dpi: window %ld,%ld %ld x %ld, client %ld x %ld\n", dpi, window.left,
                window.top, window.right - window.left, window.bottom - window.top, client.right,
                client.bottom);
}

TEST_F(DisplayScale, EveryControlIsItsDescribedPlaceAndSizeScaledInItsScaledFont) {
    HDC screen = GetDC(nullptr);
    const int vertical_pixels = GetDeviceCaps(screen, VERTRES);
    // Example for the height at 96 below: 1080 rows on 143 mm at 192 dots an inch give 1080 * 96 /
    // (143 * 192), about 3.78 rows a millimetre, the same as 1080 rows on 286 mm at 96.
    const int height_mm = GetDeviceCaps(screen, VERTSIZE);
    ReleaseDC(nullptr, screen);
    for (const form::control_description& d : form::mainform.controls) {
        SCOPED_TRACE(std::string(d.name));
        HWND control = bidloom.control(d.name);
        const RECT r = rect_in_form(control);
        EXPECT_EQ(r.left, scaled(d.x, dpi));
        EXPECT_EQ(r.top, scaled(d.y, dpi));
        // Sizes are scaled by themselves, not as the difference of two scaled edges, which
        // rounding could make a pixel different.
        EXPECT_EQ(r.right - r.left, scaled(d.width, dpi));
        EXPECT_EQ(r.bottom - r.top, scaled(d.height, dpi));

        // The display's rows over its millimetres at 96 dots an inch, by the description's
        // formula; the millimetres follow the scale of the display.
        const int height_at_96 =
            form::font_pixel_height(d.font.points, vertical_pixels * 96, height_mm * dpi);
        const font_probe_answer font = fonts.measure(control);
        // Without an answer the font is all zeros, so the test stops here instead of reporting
        // misleading differences.
        ASSERT_TRUE(font.answered);
        const LOGFONTW& logical = font.font;
        // A negative lfHeight asks for a character height without the internal leading; a positive
        // one would mean the whole cell.
        EXPECT_EQ(logical.lfHeight, -scaled(height_at_96, dpi));
        EXPECT_EQ(logical.lfWeight, d.font.bold ? FW_BOLD : FW_NORMAL);
        EXPECT_EQ(logical.lfItalic != 0, d.font.italic);
        if (dpi == 96) {
            EXPECT_EQ(logical.lfHeight,
                      -form::font_pixel_height(d.font.points, vertical_pixels, height_mm));
        }
        std::printf("at %d dpi: %-8s %ld,%ld %ld x %ld, font %ld (cell %d)\n", dpi,
                    std::string(d.name).c_str(), r.left, r.top, r.right - r.left, r.bottom - r.top,
                    -logical.lfHeight, font.cell_height);
    }
}

TEST_F(DisplayScale, EveryCaptionAndLabelTextFitsInsideItsControl) {
    // A copy, so the rows added below stay out of the shared table.
    std::vector<shown_texts> table = texts_of_both_modes();
    // The schedule's labels as start-up filled them.
    const std::string today = bidloom.text("T_TODAY"), end_day = bidloom.text("T_EDDAY"),
                      length = bidloom.text("T_CTDAY");
    // The rows only view these three strings, which live until the test ends.
    table.push_back({"T_TODAY", {today}});
    table.push_back({"T_EDDAY", {end_day}});
    table.push_back({"T_CTDAY", {length}});
    for (const shown_texts& row : table) {
        const form::control_description& d = described(row.control);
        HWND control = bidloom.control(d.name);
        RECT inside = client_rect(control);
        if (d.kind == form::control_kind::command_button) {
            // Inside the raised edge, and the default button's frame of one pixel at 96.
            const int frame = d.default_button ? scaled(1, dpi) : 0;
            // Negative amounts shrink all four sides. At 192 the default button loses 2 + 2 pixels
            // a side, 8 of its width; the edge's 2 are not scaled.
            InflateRect(&inside, -(2 + frame), -(2 + frame));
        }
        const int width = inside.right - inside.left, height = inside.bottom - inside.top;
        for (std::string_view text : row.texts) {
            SCOPED_TRACE(std::string(d.name) + ": " + std::string(text));
            // An empty text would fit anywhere and prove nothing.
            ASSERT_FALSE(text.empty());
            const font_probe_answer measured = fonts.measure(control, wide(text), width);
            ASSERT_TRUE(measured.answered);
            // The characters fit; the leading above them may reach past the label, as it does
            // at 96 dots an inch.
            if (d.wraps) {
                // With cells 16 high and characters 13, a wrapped height of 32 is 2 lines, which
                // must find room for 26 pixels, not 32.
                const int lines = measured.wrapped_height / measured.cell_height;
                EXPECT_LE(lines * measured.character_height, height) << lines << " lines";
            } else {
                // Without wrapping the whole text has to fit on one line; the wrapped height is
                // then only printed.
                EXPECT_LE(measured.width, width);
                EXPECT_LE(measured.character_height, height);
            }
            std::printf("at %d dpi: %-8s text %d x %d (wrapped %d) in %d x %d\n", dpi,
                        std::string(d.name).c_str(), measured.width, measured.height,
                        measured.wrapped_height, width, height);
        }
    }
}

TEST_F(DisplayScale, TheEditBoxHoldsAWholeLineOfItsFont) {
    HWND edit = bidloom.control("ED_FORM");
    const font_probe_answer font = fonts.measure(edit);
    ASSERT_TRUE(font.answered);
    // Here the whole cell must fit, leading included, unlike the labels. The client area leaves
    // out the border and scroll bars.
    EXPECT_LE(font.cell_height, client_rect(edit).bottom);
}

}  // namespace
}  // namespace bidloom::wine_tests
