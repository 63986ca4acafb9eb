/*
 * Checks own_path on the test program itself, which must therefore be built as posix_services_test
 * and started from a system that has /proc.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/posix/process.hpp"

namespace bidloom::platform::posix {
namespace {

TEST(own_path, is_the_real_path_of_the_running_program) {
    const std::filesystem::path path = own_path();
    EXPECT_TRUE(path.is_absolute());
    EXPECT_EQ(path.filename(), "posix_services_test");
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

}  // namespace
}  // namespace bidloom::platform::posix
