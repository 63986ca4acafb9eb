#include "app/file_loader.hpp"

#include <algorithm>

#include "text/listing_file.hpp"

namespace bidloom::app {

std::optional<std::string> loaded_text(std::string_view file_bytes,
                                       const program_text_rule& to_program_text) {
    const text::detected_encoding found = text::detect_encoding(file_bytes);
    if (found.encoding == text::file_encoding::cp932) return text::file_lines(file_bytes);
    const std::u16string unicode =
        text::decode_unicode(file_bytes.substr(found.mark_length), found.encoding);
    return text::file_lines(to_program_text(unicode));
}

std::optional<std::string> loaded_text(std::string_view file_bytes,
                                       form::program_context& context) {
    return loaded_text(file_bytes,
                       [&](std::u16string_view text) { return context.program_text(text); });
}

bool is_invalid_file_name(const std::filesystem::path::string_type& name) {
    return std::any_of(name.begin(), name.end(),
                       [](auto unit) { return unit == '?' || unit == '*'; });
}

}  // namespace bidloom::app
