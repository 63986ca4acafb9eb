// The folder of the program's own file, found in the path as the system holds it.

#include <gtest/gtest.h>

#include "app/program_folder.hpp"

namespace bidloom::app {
namespace {

using native = std::filesystem::path::string_type;

// `folder` holds nothing where the path has no separator at all.
struct folder_case {
    native own_path;
    std::optional<native> folder;
};

class program_folder : public ::testing::TestWithParam<folder_case> {};

// The expected folder keeps its closing separator, so a file name can be appended to it directly.
TEST_P(program_folder, is_the_path_up_to_its_last_separator) {
    EXPECT_EQ(program_folder_of(GetParam().own_path), GetParam().folder);
}

#ifdef _WIN32
// Both kinds of slash separate here, and the last one of either kind counts:
// "C:\\Tools/sub\\X.EXE" is cut after "sub\\", with the earlier slash kept as it was written.
INSTANTIATE_TEST_SUITE_P(
    windows_paths, program_folder,
    ::testing::Values(folder_case{L"C:\\Tools\\X.EXE", L"C:\\Tools\\"},
                      folder_case{L"C:\\Tools\\Aux\\X.EXE", L"C:\\Tools\\Aux\\"},
                      folder_case{L"C:/Tools/X.EXE", L"C:/Tools/"},
                      folder_case{L"C:\\Tools/sub\\X.EXE", L"C:\\Tools/sub\\"},
                      // ソ is 83 5C in code page 932; its second byte is no separator.
                      folder_case{L"C:\\Tools\\\u30BD\u30D5\u30C8.EXE", L"C:\\Tools\\"},
                      folder_case{L"C:\\\u30BD\u30D5\u30C8\\X.EXE", L"C:\\\u30BD\u30D5\u30C8\\"},
                      // Characters that code page 932 cannot hold.
                      folder_case{L"C:\\\u00E9t\u00E9\\\u0101.EXE", L"C:\\\u00E9t\u00E9\\"},
                      folder_case{L"X.EXE", std::nullopt}, folder_case{L"", std::nullopt}));
#else
// Only the forward slash separates here. A backslash is an ordinary character of a name, so
// "/opt/bid\\loom" is a file in "/opt/", and a file directly under the root gives "/" rather than
// nothing.
INSTANTIATE_TEST_SUITE_P(linux_paths, program_folder,
                         ::testing::Values(folder_case{"/opt/bidloom/bidloom", "/opt/bidloom/"},
                                           folder_case{"/bidloom", "/"},
                                           folder_case{"/opt/a\\b/bidloom", "/opt/a\\b/"},
                                           folder_case{"/opt/bid\\loom", "/opt/"},
                                           folder_case{"bidloom", std::nullopt},
                                           folder_case{"", std::nullopt}));
#endif

// The folder has 302 characters and the whole path 322, more than a buffer of 255 or 260
// characters could hold. Taking the separator from a path gives it in the system's own character
// type, so the same lines compile for wide and narrow paths.
TEST(program_folder_of_long_path, keeps_every_character) {
    const native folder = std::filesystem::path("/").native() + native(300, 'f') +
                          std::filesystem::path("/").native();
    EXPECT_EQ(program_folder_of(folder + native(20, 'x')), folder);
}

}  // namespace
}  // namespace bidloom::app
