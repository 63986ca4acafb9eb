#pragma once
// What the window layers tell screen readers of MAINFORM's controls beside their texts, and which
// label a key clicks, from the access part of the window description.

#include <string>
#include <string_view>

#include "form/description/window_description.hpp"
#include "platform/window_layer.hpp"

namespace bidloom::form {

// The place of the control of that name; platform::window_itself for none.
platform::place place_named(const window_description& description, std::string_view name);

// The upper-case letter that Alt clicks the control at `at` with; 0 for none.
char access_key(const window_description& description, platform::place at);

// The label that Alt with `letter` (either case) clicks; platform::window_itself for none.
platform::place label_of_key(const window_description& description, char letter);

// How the key of `letter` is written for screen readers: "Alt+H".
std::string key_name(char letter);

// What a screen reader is told of the control at `at` beside its name while its text is `text`,
// in code page 932: the described label's words and value ("オークション期間 5日"), then the key
// that clicks it ("Alt+N"), a blank between; empty for a control with neither.
std::string access_description_of(const window_description& description, platform::place at,
                                  std::string_view text);

}  // namespace bidloom::form
