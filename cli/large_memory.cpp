/*
 * Supplies a buffer with a pair of functions, one to get room and one to give it back, which on
 * Linux map large blocks directly and leave small ones to new.
 */
#include "cli/large_memory.hpp"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace bidloom::cli {

namespace {

#if defined(__linux__)
constexpr std::size_t huge_page = 2 << 20;

char* allocate(std::size_t n) {
    if (n < huge_page) return new char[n];
    void* room = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED) throw std::bad_alloc();
    madvise(room, n, MADV_HUGEPAGE);  // only advice: without it, the room has small pages
    return static_cast<char*>(room);
}

// `n` must be the size given to allocate: it alone tells mapped room from new[] room.
void release(char* bytes, std::size_t n) {
    if (n < huge_page) {
        delete[] bytes;
    } else {
        munmap(bytes, n);
    }
}
#else
char* allocate(std::size_t n) {
    return new char[n];
}
void release(char* bytes, std::size_t) {
    delete[] bytes;
}
#endif

}  // namespace

text::byte_buffer::memory large_memory() {
    return {allocate, release};
}

}  // namespace bidloom::cli
