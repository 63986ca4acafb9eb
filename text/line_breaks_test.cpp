#include "text/line_breaks.hpp"

#include <gtest/gtest.h>

#include "text/testing/cp932.hpp"
#include "text/testing/fixtures.hpp"

namespace bidloom::text {
namespace {

using testing::example;
using testing::readable;

class LineBreaks : public ::testing::TestWithParam<example> {};

TEST_P(LineBreaks, ExecuteGivesTheHtmlText) {
    const example& e = GetParam();
    ASSERT_EQ(e.sections.size(), 2u) << e.file << ":" << e.line;
    const std::string converted = convert_line_breaks(e.sections[0]);
    EXPECT_EQ(converted, e.sections[1])
        << e.file << ":" << e.line << "\n  got:      " << readable(converted)
        << "\n  expected: " << e.readable_sections[1];
}

INSTANTIATE_TEST_SUITE_P(
    Examples, LineBreaks,
    ::testing::ValuesIn(testing::load_examples(BIDLOOM_FIXTURES "/line_breaks.txt")),
    [](const auto& case_info) { return testing::example_name(case_info.param); });

}  // namespace
}  // namespace bidloom::text
