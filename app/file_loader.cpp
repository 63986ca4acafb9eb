/*
 * Turns the raw bytes of a listing file into text for the edit box, and screens file names before
 * they are opened. Bytes found to be code page 932 go straight to the line rules; others are
 * decoded to UTF-16 and pass through a conversion the caller supplies. The overload that takes a
 * context supplies the program's own conversion.
 */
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
    return loaded_text(file_bytes, [&](std::u16string_view text) {
        return context.program_text(text, form::site::file_text);
    });
}

bool is_invalid_file_name(const std::filesystem::path::string_type& name) {
    using unit = std::filesystem::path::value_type;
    // Only Windows keeps "?" and "*" out of file names; elsewhere they are ordinary characters.
    if constexpr (std::filesystem::path::preferred_separator != unit('\\')) return false;
    // The long-path prefix \\?\ holds a "?" of its own.
    constexpr unit long_path_prefix[] = {unit('\\'), unit('\\'), unit('?'), unit('\\')};
    std::basic_string_view<unit> rest(name);
    // For \\?\C:\a.txt the search starts at the C, so the name passes; a "?" after the prefix is
    // still found.
    if (rest.starts_with(std::basic_string_view<unit>(long_path_prefix, 4))) rest.remove_prefix(4);
    return std::any_of(rest.begin(), rest.end(), [](unit character) {
        return character == unit('?') || character == unit('*');
    });
}

}  // namespace bidloom::app
