/*
 * Runs S_with over pairs of scale and pixel size: 1.25 x 10 = 12.5 gives 12, while 1.25 x 30 =
 * 37.5 gives 38.
 */
#include "look/display.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(Display, ScaleRoundsHalvesToEvenAndNeverBelowOne) {
    const std::tuple<double, double, int> cases[] = {
        {1.0, 1160, 1160}, {1.0, 0, 1},    {1.0, 0.4, 1},     {1.0, 2.5, 2}, {1.0, 3.5, 4},
        {1.25, 10, 12},    {1.25, 30, 38}, {1.5, 1160, 1740}, {1.5, 18, 27}, {1.5, 16, 24},
    };
    for (auto [scale, px, want] : cases)
        EXPECT_EQ(S_with(px, scale), want) << scale << " x " << px;
}

} // namespace
} // namespace tw
