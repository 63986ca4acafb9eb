#pragma once
// A std::string written in place. A std::string clears the room it grows by (C++20 has no growth
// without it), which costs one more pass over a large result. A string buffer's put area is the
// room of the string it holds, and the string it gives up keeps what was put there: a conversion
// writes straight into that room. Where the put area is short (a library that keeps it smaller, or
// a result that outgrew the estimate), the bytes go in through sputn, which grows the string.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <ios>
#include <new>
#include <sstream>
#include <string>
#include <utility>

namespace bidloom::text {

class string_builder : private std::stringbuf {
  public:
    // `estimate`: the room made first.
    explicit string_builder(std::size_t estimate)
        : std::stringbuf(reserved(estimate), std::ios_base::out) {}

    // Where `room` bytes can be written in place, or null.
    char* room_for(std::size_t room) {
        return static_cast<std::size_t>(epptr() - pptr()) >= room ? pptr() : nullptr;
    }
    // The first `n` bytes written at room_for's place become part of the result.
    void commit(std::size_t n) {
        while (n > 0) {
            const std::size_t step = std::min<std::size_t>(n, INT_MAX);
            pbump(static_cast<int>(step));
            n -= step;
        }
    }
    void put(const char* bytes, std::size_t n) {
        if (char* at = room_for(n)) {
            if (n > 0) std::memcpy(at, bytes, n);
            commit(n);
            return;
        }
        while (n > 0) {
            const std::size_t step = std::min<std::size_t>(n, INT_MAX);
            // The string buffer grows the string, and fails only where it cannot.
            if (sputn(bytes, static_cast<std::streamsize>(step)) !=
                static_cast<std::streamsize>(step)) {
                throw std::bad_alloc();
            }
            bytes += step;
            n -= step;
        }
    }
    // The result; the builder is empty afterwards.
    std::string take() { return std::move(*this).str(); }

  private:
    static std::string reserved(std::size_t estimate) {
        std::string room;
        room.reserve(estimate);
        return room;
    }
};

}  // namespace bidloom::text
