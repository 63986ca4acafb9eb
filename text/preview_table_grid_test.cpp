/*
 * Checks preview_squeeze_share against a table of cases worked out by hand: shares in between,
 * both clamped ends, fixed columns, and columns with nothing to give.
 */
#include "text/preview_table_grid.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace bidloom::text {
namespace {

struct squeeze_case {
    const char* what;
    std::vector<preview_content_width> wanted;
    std::vector<bool> fixed;
    double room;
    double share;
};

// Two free columns of 10 to 30 and 20 to 50 pixels: 30 at their narrowest, 80 at their widest.
TEST(PreviewSqueezeShare, GoesFromTheNarrowestToTheWidestInProportion) {
    const std::vector<preview_content_width> two{{10, 30}, {20, 50}};
    // Half way is (55 - 30) / (80 - 30). In the fixed case the third column takes its 40 from 95,
    // which leaves the same 55. The last two cases have equal sums, so they get 0 whatever the
    // room.
    const std::vector<squeeze_case> cases{
        {"half way", two, {false, false}, 55, 0.5},
        {"narrower than the narrowest", two, {false, false}, 12, 0.0},
        {"wider than the widest", two, {false, false}, 200, 1.0},
        {"a fixed column keeps its widest out of the room",
         {{10, 30}, {20, 50}, {5, 40}},
         {false, false, true},
         95,
         0.5},
        {"columns that cannot be narrower", {{30, 30}, {20, 20}}, {false, false}, 40, 0.0},
        {"only fixed columns", {{5, 40}}, {true}, 10, 0.0},
    };
    for (const squeeze_case& c : cases) {
        EXPECT_DOUBLE_EQ(preview_squeeze_share(c.wanted, c.fixed, c.room), c.share) << c.what;
    }
}

}  // namespace
}  // namespace bidloom::text
