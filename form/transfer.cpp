#include "form/transfer.hpp"

#include <filesystem>
#include <string>

#include "form/captions.hpp"

namespace bidloom::form {
namespace {

std::filesystem::path output_file(const program_state& state, std::string_view name) {
    std::filesystem::path file(state.program_folder);
    file += name;
    return file;
}

}  // namespace

void confirm(program_context& context, platform::handle owner) {
    program_state& state = context.state;
    const std::string html = context.get_text(state.ed_form);
    const platform::clipboard_result clipboard = context.put_on_clipboard(html);
    try {
        context.replace_file(output_file(state, text_file_name), state.listing_text);
        context.replace_file(output_file(state, html_file_name), html);
    } catch (const fatal_error& error) {
        context.show_fatal_notice(error);
        return;
    }
    if (clipboard == platform::clipboard_result::busy) {
        context.tell(owner, state.title_base, clipboard_failed_message);
        return;
    }
    const platform::answer answer = context.ask(owner, state.title_base, transferred_question);
    if (answer == platform::answer::yes) context.end_program();
}

}  // namespace bidloom::form
