#include "app/window_fit.h"
#include "look/display.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

// A 1080p screen with its taskbar, at the scales Windows offers, and smaller or
// odd work areas: the whole window, frame included, stays inside, centred.
TEST(WindowFit, TheFramedWindowStaysInsideTheWorkAreaAtEveryScale) {
    struct Case {
        double scale;
        QRect work;
        bool fits_as_wanted;
    } cases[] = {
        {1.0, QRect(0, 0, 1920, 1040), true},  {1.25, QRect(0, 0, 1920, 1030), false},
        {1.5, QRect(0, 0, 1920, 1020), false}, {2.0, QRect(0, 0, 1920, 1000), false},
        {1.0, QRect(0, 0, 1366, 728), false},  {1.0, QRect(62, 0, 1858, 1080), true},   // taskbar on the left
        {2.0, QRect(0, 48, 3840, 2112), true}, {1.5, QRect(1920, 0, 1280, 984), false}, // a second screen
    };
    for (const auto& c : cases) {
        const QSize wanted(S_with(1160, c.scale), S_with(810, c.scale));
        const QSize least(S_with(1040, c.scale), S_with(710, c.scale));
        const QMargins frame(S_with(8, c.scale), S_with(31, c.scale), S_with(8, c.scale), S_with(8, c.scale));
        const WindowFit fit = fit_window(wanted, least, c.work, frame);
        const QRect outer(fit.frame_pos, fit.size.grownBy(frame));
        SCOPED_TRACE(testing::Message() << c.scale << " on " << c.work.width() << "x" << c.work.height());
        EXPECT_TRUE(c.work.contains(outer))
            << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
        EXPECT_LE(fit.minimum.width(), fit.size.width());
        EXPECT_LE(fit.minimum.height(), fit.size.height());
        EXPECT_EQ(fit.size == wanted, c.fits_as_wanted);
        // Shrunk only as far as the work area demands.
        EXPECT_TRUE(fit.size.width() == wanted.width() || outer.width() == c.work.width());
        EXPECT_TRUE(fit.size.height() == wanted.height() || outer.height() == c.work.height());
        EXPECT_LE(std::abs((outer.center() - c.work.center()).x()), 1);
        EXPECT_LE(std::abs((outer.center() - c.work.center()).y()), 1);
    }
}

} // namespace
} // namespace tw
