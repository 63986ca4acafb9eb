#include "form/runtime.hpp"

namespace bidloom::form {

std::string handler_name(std::string_view source_name, std::string_view event) {
    std::string name = "FE$";
    for (char c : source_name)
        name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    name += '_';
    name += event;
    return name;
}

void event_binding::raise(platform::handle source, std::string_view source_name,
                          std::string_view event) {
    const handler run = find_handler(handler_name(source_name, event));
    if (run == nullptr || pending_.size() >= capacity) return;
    pending_.push_back({run, source});
}

std::optional<pending_event> event_binding::take() {
    if (pending_.empty()) return std::nullopt;
    pending_event next = pending_.front();
    pending_.pop_front();
    return next;
}

void run_event_loop(app::program_context& context, event_binding& events) {
    while (context.form_exists()) {
        if (auto next = events.take()) {
            next->run(context, next->source);
        } else {
            context.process_one();
        }
    }
}

}  // namespace bidloom::form
