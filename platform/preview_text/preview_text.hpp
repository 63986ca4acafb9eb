#pragma once
// A run of the preview as the toolkits' Unicode, by the same rule on both window layers.

#include <string>

#include "text/preview.hpp"

namespace bidloom::platform {

std::u16string preview_run_text(const text::preview_run& run);

}  // namespace bidloom::platform
