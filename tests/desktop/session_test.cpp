#include "desktop/session.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(Session, X11WhereverAWaylandSessionOffersIt) {
    struct Case {
        const char *qpa, *display, *wayland;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {nullptr, ":0", "wayland-0", "xcb;wayland"},   // GNOME or KDE on Wayland, with Xwayland
        {"", ":1", "wayland-1", "xcb;wayland"},        // set but empty counts as unset
        {nullptr, nullptr, "wayland-0", std::nullopt}, // no X server: native Wayland
        {nullptr, ":0", nullptr, std::nullopt},        // plain X11: Qt's own default
        {"wayland", ":0", "wayland-0", std::nullopt},  // the user's choice stands
        {"offscreen", ":0", "wayland-0", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform_choice(c.qpa, c.display, c.wayland), c.want)
            << (c.qpa ? c.qpa : "-") << " " << (c.display ? c.display : "-");
}

TEST(Session, OneLineForNativeWaylandOnly) {
    EXPECT_NE(wayland_notice("wayland").find("Wayland lets no window stay above the others"),
              std::string::npos);
    EXPECT_FALSE(wayland_notice("wayland-egl").empty());
    EXPECT_TRUE(wayland_notice("xcb").empty());
    EXPECT_TRUE(wayland_notice("offscreen").empty());
}

} // namespace
} // namespace tw
