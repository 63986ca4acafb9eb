// std::source_location for clang 14 with GCC 12's standard library, whose <source_location> is
// empty without the compiler built-in that clang has only from version 15. Included first in every
// file of the fuzz build (cmake/fuzz.cmake); the default arguments take the caller's place, as the
// standard one does.
#pragma once

#include <source_location>

#if !defined(__cpp_lib_source_location) && defined(__clang__)
namespace std {
struct source_location {
    static constexpr source_location current(unsigned line = __builtin_LINE(),
                                             unsigned column = __builtin_COLUMN(),
                                             const char* file = __builtin_FILE(),
                                             const char* function = __builtin_FUNCTION()) noexcept {
        source_location here;
        here.line_ = line;
        here.column_ = column;
        here.file_ = file;
        here.function_ = function;
        return here;
    }
    constexpr source_location() noexcept = default;
    constexpr unsigned line() const noexcept { return line_; }
    constexpr unsigned column() const noexcept { return column_; }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr const char* function_name() const noexcept { return function_; }

  private:
    unsigned line_ = 0;
    unsigned column_ = 0;
    const char* file_ = "";
    const char* function_ = "";
};
}  // namespace std
#endif
