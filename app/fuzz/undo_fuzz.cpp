// The handlers on a window held in memory: the seller types a text and presses Execute, may edit
// the HTML by hand, then converts it. A conversion that changes the text keeps the text from before
// it, which Undo puts back; a second conversion (the double-click) changes nothing more; Back to
// TEXT always returns the text as typed. A failed conversion changes nothing but the message.
// Input: one byte of choices, then the typed text and the hand-edited HTML, split at the first
// byte 0xFF of the rest.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup.hpp"
#include "form/context.hpp"
#include "form/description/captions.hpp"
#include "form/description/window_description.hpp"
#include "form/handlers.hpp"
#include "platform/failure.hpp"
#include "platform/memory/services.hpp"
#include "platform/memory/window.hpp"
#include "text/characters.hpp"
#include "text/fuzz/fuzz_check.hpp"
#include "text/line_breaks.hpp"
#include "text/marks.hpp"
#include "text/tags.hpp"

using namespace bidloom;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t choices = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split = rest.find('\xFF');
    const std::string_view typed = rest.substr(0, split);
    const std::string_view edited =
        split == std::string_view::npos ? std::string_view{} : rest.substr(split + 1);
    const bool edit_by_hand = (choices & 1) != 0;
    const bool convert_earlier = (choices & 2) != 0;

    platform::memory::window window;
    platform::memory::services system;
    system.own_file = "/opt/bidloom/bidloom";
    form::program_state state;
    form::program_context context(window, system, state);
    app::start_up(context, {});
    const std::string& ed_form = window.text("ED_FORM");
    const std::string& t_msg = window.text("T_MSG");
    // What the seller types, or edits by hand, into ED_FORM.
    const auto type = [&](std::string_view text) { window.set_text(state.ed_form, text); };

    // An earlier stay in HTML mode whose conversion left an undo text behind.
    if (convert_earlier) {
        type(
            "\x81\x94"
            "earlier"
            "\x81\x94");  // ＃earlier＃
        form::fe_bt_1_on(context, state.bt_1);
        form::fe_t_cnvgo_click(context, state.t_cnvgo);
        form::fe_bt_2_on(context, state.bt_2);
        FUZZ_CHECK(!state.undo_text.empty());
    }

    // The window keeps what comes before a NUL, as the system's edit boxes do.
    type(typed);
    const std::string as_typed = ed_form;
    form::fe_bt_1_on(context, state.bt_1);
    FUZZ_CHECK(state.edit_mode == form::html_mode);
    FUZZ_CHECK(state.listing_text == as_typed);
    FUZZ_CHECK(ed_form == text::convert_line_breaks(as_typed));
    if (edit_by_hand) type(edited);

    const std::string before = ed_form;
    const std::string undo_before = state.undo_text;
    form::fe_t_cnvgo_click(context, state.t_cnvgo);
    if (t_msg == text::too_many_colours_message) {
        FUZZ_CHECK(ed_form == before);
        FUZZ_CHECK(state.undo_text == undo_before);
    } else {
        FUZZ_CHECK(t_msg == form::html_mode_message);
        if (ed_form == before) {
            FUZZ_CHECK(state.undo_text == undo_before);
        } else {
            // The text from before, with the terminator that the conversion gives a text without
            // any.
            std::string source = before;
            if (text::find_at_boundary(before, text::line_terminator) == std::string::npos) {
                source += text::line_terminator;
            }
            FUZZ_CHECK(state.undo_text == source);

            const std::string converted = ed_form;
            const std::string undo_after = state.undo_text;
            form::fe_t_cnvgo_dblclick(context, state.t_cnvgo);
            FUZZ_CHECK(ed_form == converted);
            FUZZ_CHECK(state.undo_text == undo_after);

            form::fe_t_cnvng_click(context, state.t_cnvng);
            FUZZ_CHECK(ed_form == undo_after);
            FUZZ_CHECK(t_msg == form::html_mode_message);
        }
    }

    form::fe_bt_2_on(context, state.bt_2);
    FUZZ_CHECK(state.edit_mode == form::text_mode);
    FUZZ_CHECK(ed_form == as_typed);
    FUZZ_CHECK(window.notices.empty());
    return 0;
}
