/*
 * Forwards the calls of handlers and start-up to the window layer and the services, nearly all
 * through guarded, which turns a failure into a fatal_error carrying the caller's site. The notice
 * methods and set_program_file call the platform directly, so a failure there leaves in its own
 * type. set_program_file has to run before a notice is shown, or the caption is still empty.
 */
#include "form/context.hpp"

#include <new>
#include <stdexcept>
#include <utility>

#include "form/notices.hpp"
#include "form/output_folder.hpp"
#include "platform/failure.hpp"

namespace bidloom::form {
namespace {

// Runs one platform operation; whatever it fails with becomes a fatal error at the caller's place.
template <typename Operation>
decltype(auto) guarded(site at, Operation&& operation) {
    try {
        // Returning the call's result also compiles when the operation returns void, so one
        // template serves setters and getters. Exceptions of other types pass through untouched;
        // replace_pair relies on that to keep the site it chose.
        return std::forward<Operation>(operation)();
    } catch (const platform::failure& failure) {
        throw fatal_error{failure.error_number, failure.explanation, at};
    } catch (const std::bad_alloc&) {
        throw fatal_error{platform::error::out_of_memory, {}, at};
    } catch (const std::length_error&) {
        // Strings and vectors throw length_error when asked for more than their maximum size; it
        // is reported as out of memory, with no explanation text.
        throw fatal_error{platform::error::out_of_memory, {}, at};
    }
}

}  // namespace

platform::handle program_context::form(site at) {
    return guarded(at, [&] { return window_.form(); });
}

platform::handle program_context::control(std::string_view name, site at) {
    return guarded(at, [&] { return window_.control(name); });
}

void program_context::set_text(platform::handle target, std::string_view text, site at) {
    guarded(at, [&] { window_.set_text(target, text); });
}

std::string program_context::get_text(platform::handle target, site at) {
    return guarded(at, [&] { return window_.get_text(target); });
}

void program_context::show(platform::handle target, bool visible, site at) {
    guarded(at, [&] { window_.show(target, visible); });
}

void program_context::give_focus(platform::handle target, site at) {
    guarded(at, [&] { window_.give_focus(target); });
}

platform::answer program_context::ask(platform::handle owner, std::string_view caption,
                                      std::string_view text, site at) {
    return guarded(at, [&] { return window_.ask(owner, caption, text); });
}

void program_context::tell(platform::handle owner, std::string_view caption, std::string_view text,
                           site at) {
    guarded(at, [&] { window_.tell(owner, caption, text); });
}

void program_context::process_pending(site at) {
    guarded(at, [&] { window_.process_pending(); });
}

void program_context::process_one(site at) {
    guarded(at, [&] { window_.process_one(); });
}

bool program_context::form_exists(site at) {
    return guarded(at, [&] { return window_.form_exists(); });
}

std::filesystem::path program_context::own_path(site at) {
    return guarded(at, [&] { return system_.own_path(); });
}

platform::local_date program_context::today(site at) {
    return guarded(at, [&] { return system_.today(); });
}

platform::clipboard_result program_context::put_on_clipboard(std::string_view text, site at) {
    return guarded(at, [&] { return system_.put_on_clipboard(text); });
}

std::string program_context::read_file(const std::filesystem::path& file, site at) {
    return guarded(at, [&] { return system_.read_file(file); });
}

std::string program_context::program_text(std::u16string_view text, site at) {
    return guarded(at, [&] { return system_.program_text(text); });
}

program_context::staged program_context::stage_file(const std::filesystem::path& file,
                                                    std::string_view bytes, site at) {
    // The site is kept with the staged file so that replace_pair can name the staging call later;
    // if staging fails, no staged value comes into being.
    return {guarded(at, [&] { return system_.stage_file(file, bytes); }), at};
}

void program_context::replace_pair(const staged& first, const staged& second, site at) {
    guarded(at, [&] {
        try {
            // Both staged values must still own their files, since the pointers are dereferenced
            // here; ownership stays with the caller.
            system_.replace_pair(*first.file, *second.file);
        } catch (const platform::pair_failure& failure) {
            // A pair_failure tells which file failed, so the error names the place that staged
            // that file; the other failures guarded converts name `at`.
            throw fatal_error{failure.error_number, failure.explanation,
                              failure.second ? second.at : first.at};
        }
    });
}

std::filesystem::path::string_type program_context::output_folder(
    const std::filesystem::path::string_type& program_folder, site at) {
    // The qualifier is needed: inside the class the plain name finds this member, not the free
    // function. The member named form does not get in the way, as a name before :: never means a
    // function.
    return guarded(at, [&] { return form::output_folder(system_, program_folder); });
}

void program_context::fail(int error_number, site at) {
    throw fatal_error{error_number, {}, at};
}

void program_context::set_program_file(const std::filesystem::path& own_file) {
    // stem drops the folder and the last extension: a file named tool.exe gives tool, and the
    // caption becomes tool.EXE.
    notice_caption_ = notice_caption(system_.path_text(own_file.stem()));
}

void program_context::show_fatal_notice(const fatal_error& error) {
    window_.show_notice(
        platform::notice_kind::fatal_error, notice_caption_,
        fatal_error_text(number_of(error.at), error.error_number, error.explanation));
}

void program_context::show_stop_notice(site at) {
    window_.show_notice(platform::notice_kind::stop, notice_caption_, stop_text(number_of(at)));
}

}  // namespace bidloom::form
