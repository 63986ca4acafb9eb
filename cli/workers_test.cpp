#include "cli/workers.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace bidloom::cli {
namespace {

// Every item is made once, in a slot of its own while it is out, and taken in order.
TEST(OrderedMap, TakesEveryItemInOrder) {
    for (const std::size_t count : {0u, 1u, 2u, 7u, 100u}) {
        for (const std::size_t workers : {1u, 2u, 3u, 8u}) {
            std::vector<std::size_t> slots(map_slots(count, workers), 0);
            std::vector<std::atomic<int>> made(count);
            std::vector<std::size_t> taken;
            ordered_map(
                count, workers,
                [&](std::size_t item, std::size_t slot) {
                    ASSERT_LT(slot, slots.size());
                    slots[slot] = item * item;
                    ++made[item];
                },
                [&](std::size_t item, std::size_t slot) {
                    EXPECT_EQ(slots[slot], item * item);
                    taken.push_back(item);
                    return true;
                });
            ASSERT_EQ(taken.size(), count) << workers << " workers";
            for (std::size_t i = 0; i < count; ++i) {
                EXPECT_EQ(taken[i], i);
                EXPECT_EQ(made[i], 1);
            }
        }
    }
}

// Taking stops the work: a few items ahead of the last taken may be made, no more.
TEST(OrderedMap, StopsWhereTakingStops) {
    for (const std::size_t workers : {1u, 4u}) {
        std::atomic<std::size_t> made{0};
        std::size_t taken = 0;
        ordered_map(
            1000, workers, [&](std::size_t, std::size_t) { ++made; },
            [&](std::size_t item, std::size_t) {
                ++taken;
                return item < 9;
            });
        EXPECT_EQ(taken, 10u);
        EXPECT_LE(made, 10 + 2 * workers);
    }
}

// A fault of one item reaches the caller once the items before it are taken.
TEST(OrderedMap, AFaultIsThrownInItsPlace) {
    for (const std::size_t workers : {1u, 3u}) {
        std::size_t taken = 0;
        EXPECT_THROW(ordered_map(
                         50, workers,
                         [&](std::size_t item, std::size_t) {
                             if (item == 20) throw std::runtime_error("item 20");
                         },
                         [&](std::size_t, std::size_t) {
                             ++taken;
                             return true;
                         }),
                     std::runtime_error);
        EXPECT_EQ(taken, 20u);
    }
}

}  // namespace
}  // namespace bidloom::cli
