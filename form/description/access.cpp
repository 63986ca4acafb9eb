/*
 * Searches the window description to link control names, places and Alt keys, and builds the
 * screen reader text from them. Each lookup is a linear scan in which the first match wins. Key
 * labels refer to controls by name, so renaming a control means renaming its label too.
 */
#include "form/description/access.hpp"

namespace bidloom::form {

platform::place place_named(const window_description& description, std::string_view name) {
    for (platform::place at = 0; at < description.controls.size(); ++at)
        if (description.controls[at].name == name) return at;
    return platform::window_itself;
}

char access_key(const window_description& description, platform::place at) {
    if (at >= description.controls.size()) return 0;
    for (const key_label& label : description.access.key_labels)
        if (label.name == description.controls[at].name) return label.key;
    return 0;
}

platform::place label_of_key(const window_description& description, char letter) {
    // Labels store upper-case keys, so an ASCII lower-case letter is folded first: 'h' is 104 - 97
    // + 65 = 72, 'H'. Other characters are compared as they are.
    const char upper =
        letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
    for (const key_label& label : description.access.key_labels)
        if (label.key == upper) return place_named(description, label.name);
    return platform::window_itself;
}

std::string key_name(char letter) {
    return std::string("Alt+") + letter;
}

std::string access_description_of(const window_description& description, platform::place at,
                                  std::string_view text) {
    std::string told;
    if (at < description.controls.size() &&
        description.controls[at].name == description.access.described_label) {
        // The value without the blank that right-aligns a one-digit length in the label.
        const std::size_t first = text.find_first_not_of(' ');
        // substr would throw for npos, so a text that is empty or all blanks counts as an empty
        // value. For " 5日" first is 1 and the value told is "5日".
        told =
            std::string(description.access.description_words) + " " +
            std::string(first == std::string_view::npos ? std::string_view() : text.substr(first));
    }
    if (const char key = access_key(description, at); key != 0) {
        if (!told.empty()) told += ' ';
        told += key_name(key);
    }
    return told;
}

}  // namespace bidloom::form
