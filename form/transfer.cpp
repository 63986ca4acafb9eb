/*
 * Carries out Confirm as a chain in which each step can end the run: find the folder, read the
 * box, fill the clipboard, stage both files, replace them as a pair, then ask whether to quit.
 * Failures to find the folder or write the files arrive as fatal_error and become a notice here,
 * while a busy clipboard is only remembered until the files are done.
 */
#include "form/transfer.hpp"

#include <filesystem>
#include <optional>
#include <string>

#include "form/description/captions.hpp"

namespace bidloom::form {
namespace {
// The folder of both files; nothing once the fatal-error notice has told why there is none.
std::optional<std::filesystem::path::string_type> output_folder(program_context& context);
std::filesystem::path output_file(const std::filesystem::path::string_type& folder,
                                  std::string_view name);
}  // namespace

void confirm(program_context& context, platform::handle owner) {
    program_state& state = context.state;
    // Settled before the box is read, so without a folder the clipboard keeps what it held.
    const std::optional<std::filesystem::path::string_type> folder = output_folder(context);
    if (!folder) return;
    const std::string html = context.get_text(state.ed_form, site::confirm_box_read);
    const platform::clipboard_result clipboard =
        context.put_on_clipboard(html, site::confirm_clipboard);
    try {
        // The plain text is the copy saved at Execute, while the HTML comes from the box as it is
        // now, including edits made since.
        auto text = context.stage_file(output_file(*folder, text_file_name), state.listing_text,
                                       site::confirm_text_file);
        auto html_file =
            context.stage_file(output_file(*folder, html_file_name), html, site::confirm_html_file);
        context.replace_pair(text, html_file, site::confirm_pair);
    } catch (const fatal_error& error) {
        context.show_fatal_notice(error);
        return;
    }
    // Reported only now, so a busy clipboard does not keep the files from being written; the
    // question about quitting is then left out.
    if (clipboard == platform::clipboard_result::busy) {
        context.tell(owner, state.title_base, clipboard_failed_message,
                     site::confirm_clipboard_busy_message);
        return;
    }
    const platform::answer answer =
        context.ask(owner, state.title_base, transferred_question, site::confirm_asked);
    if (answer == platform::answer::yes) context.end_program();
}

namespace {

std::optional<std::filesystem::path::string_type> output_folder(program_context& context) {
    try {
        return context.output_folder(context.state.program_folder, site::confirm_folder);
    } catch (const fatal_error& error) {
        context.show_fatal_notice(error);
        return std::nullopt;
    }
}

std::filesystem::path output_file(const std::filesystem::path::string_type& folder,
                                  std::string_view name) {
    std::filesystem::path file(folder);
    // Appends without adding a separator, so the folder must already end with one: "/out/" and
    // "a.txt" give "/out/a.txt", but "/out" would give "/outa.txt".
    file += name;
    return file;
}

}  // namespace

}  // namespace bidloom::form
