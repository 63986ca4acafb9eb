#pragma once
// Room for the converter's large texts. On Linux it asks for transparent huge pages: a 64 MiB text
// then takes 32 page faults instead of 16,384, which is most of the time a fresh buffer costs.

#include "text/byte_buffer.hpp"

namespace bidloom::cli {

text::byte_buffer::memory large_memory();

}  // namespace bidloom::cli
