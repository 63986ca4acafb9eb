#include "app/run.hpp"

#include <new>
#include <stdexcept>

#include "app/startup.hpp"
#include "form/context.hpp"
#include "form/preview.hpp"
#include "form/runtime.hpp"
#include "platform/failure.hpp"

namespace bidloom::app {
namespace {

constexpr int orderly_end = 0;
constexpr int failed_end = 1;

}  // namespace

int run(platform::window_layer& window, platform::services& system,
        const std::filesystem::path::string_type& argument) {
    form::program_state state;
    form::program_context context(window, system, state);
    form::event_binding events;
    window.attach(events);
    form::preview_of_box preview(state);
    window.attach_preview(preview);
    try {
        try {
            start_up(context, argument);
            form::run_event_loop(context, events);
            return orderly_end;
        } catch (const form::program_ended&) {
            return orderly_end;
        } catch (const form::program_stopped& stop) {
            context.show_stop_notice(stop.at);
            return failed_end;
        } catch (const form::fatal_error& error) {
            context.show_fatal_notice(error);
            return failed_end;
        } catch (const std::bad_alloc&) {
            // Out of memory in the program's own code rather than in a platform call.
            context.show_fatal_notice(
                {platform::error::out_of_memory, {}, form::site::out_of_memory});
            return failed_end;
        }
    } catch (const platform::failure&) {
        // The notice itself could not be shown; the failure is still reported by the exit status.
        return failed_end;
    }
}

}  // namespace bidloom::app
