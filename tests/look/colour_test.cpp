#include "look/backdrop_settings.h"
#include "look/colour.h"
#include "look/geometry.h"
#include "look/palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace tw {
namespace {

TEST(Colour, MixTable) {
    struct Case {
        const char* a;
        const char* b;
        double t;
        const char* want;
    };
    const Case cases[] = {
        {"#000000", "#ffffff", 0.5, "#7f7f7f"},
        {"#ffffff", "#000000", 0.5, "#7f7f7f"}, // truncation rounds down from both sides
        {TEAL, RED, 0.0, TEAL},
        {TEAL, RED, 1.0, RED},
        {"#FF9F2F", "#000000", 0.0, ORANGE}, // upper case is read, lower case written
        {"##102030", "#102030", 0.3, "#102030"},
        {SAND, "#ffffff", 0.18, "#eccdaf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mix(c.a, c.b, c.t), c.want) << c.a << " " << c.b << " " << c.t;
}

TEST(Colour, ShadeTable) {
    struct Case {
        const char* c;
        double f;
        const char* want;
    };
    const Case cases[] = {
        {"#ffffff", 1.3, "#ffffff"}, {GLASS_HI, 1.3, "#233642"},  {RED, 0.3, "#4c1c1c"},
        {TEAL, 0.0, "#000000"},      {"#808080", 5.0, "#ffffff"}, {"#808080", -1.0, "#000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shade(c.c, c.f), c.want) << c.c << " x " << c.f;
}

TEST(Colour, GradientForTable) {
    struct Case {
        const char* c;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {TEAL, "#31f0e4", "#6a7bff"},
        {GLASS_LO, "#1b2731", "#0d161c"},
        {"#3a4750", "#4a5964", "#28323a"},
        {SAND, "#eccdaf", "#8f7861"},
        {MUTED, "#95a6ac", "#4e5b5f"},
        // An upper-case form of a key misses the table: computed stops.
        {"#25E0D7", "#4ce5de", "#168a85"},
    };
    for (const auto& c : cases) {
        auto [a, b] = gradient_for(c.c);
        EXPECT_EQ(a, c.first) << c.c;
        EXPECT_EQ(b, c.second) << c.c;
    }
}

TEST(Colour, MalformedColoursFail) {
    for (const char* bad : {"", "#", "#12345", "#1234567", "#12345g", "teal", " #123456"}) {
        EXPECT_THROW(mix(bad, "#000000", 0.5), std::invalid_argument) << bad;
        EXPECT_THROW(shade(bad, 1.0), std::invalid_argument) << bad;
        EXPECT_THROW(gradient_for(bad), std::invalid_argument) << bad;
    }
}

TEST(Colour, NeutralIsExactText) {
    EXPECT_TRUE(is_neutral(GLASS_HI));
    EXPECT_TRUE(is_neutral("#3a4750"));
    EXPECT_FALSE(is_neutral(TEAL));
    EXPECT_FALSE(is_neutral("#1B2A33"));
}

TEST(Geometry, RoundRectPoints) {
    // Always 4 x (steps + 1) points.
    EXPECT_EQ(round_rect_points(0, 0, 100, 40, 10).size(), 28u);
    EXPECT_EQ(round_rect_points(0, 0, 100, 40, 10, 3).size(), 16u);
    EXPECT_EQ(round_rect_points(0, 0, 100, 40, 0).size(), 28u);

    // Starts at the right end of the top edge and runs clockwise on screen.
    auto p = round_rect_points(0, 0, 100, 40, 10);
    EXPECT_NEAR(p[0].x, 90, 1e-9);
    EXPECT_NEAR(p[0].y, 0, 1e-9);
    EXPECT_NEAR(p[6].x, 100, 1e-9);
    EXPECT_NEAR(p[6].y, 10, 1e-9);
    EXPECT_NEAR(p[7].x, 100, 1e-9);
    EXPECT_NEAR(p[7].y, 30, 1e-9);
    EXPECT_NEAR(p[27].x, 10, 1e-9);
    EXPECT_NEAR(p[27].y, 0, 1e-9);
}

TEST(Geometry, RoundRectRadiusZeroIsPlainRectangle) {
    auto p = round_rect_points(5, 6, 25, 16, 0);
    const PointF corners[4] = {{25, 6}, {25, 16}, {5, 16}, {5, 6}};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= 6; ++i) {
            EXPECT_NEAR(p[c * 7 + i].x, corners[c].x, 1e-9);
            EXPECT_NEAR(p[c * 7 + i].y, corners[c].y, 1e-9);
        }
    // A negative radius acts as 0.
    auto q = round_rect_points(5, 6, 25, 16, -4);
    EXPECT_NEAR(q[3].x, 25, 1e-9);
}

TEST(Geometry, RoundRectCapsuleHasSemicircularEnds) {
    // Radius 50 on a 20 px tall shape is clamped to 10: every point lies on one of
    // the two end circles or on the straight edges between them.
    auto p = round_rect_points(0, 0, 100, 20, 50);
    for (const auto& pt : p) {
        const double cx = pt.x >= 50 ? 90 : 10;
        EXPECT_NEAR(std::hypot(pt.x - cx, pt.y - 10), 10, 1e-9);
    }
    EXPECT_NEAR(p[6].x, 100, 1e-9); // the middle of the right end
    EXPECT_NEAR(p[6].y, 10, 1e-9);
}

TEST(Geometry, CapsuleInset) {
    struct Case {
        double dy, r, want;
    };
    const Case cases[] = {
        {0, 10, 10},
        {10, 10, 0},
        {25, 10, 0},
        {0, 0, 0},
        {5, 10, 10 - std::sqrt(75.0)},
        {9.5, 10, 10 - std::sqrt(99.75)},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(_capsule_inset(c.dy, c.r), c.want, 1e-12) << c.dy << " " << c.r;
}

TEST(Geometry, GlassBodyRows) {
    // 20 rows, inset capsule ends, outline after the rows.
    auto s = glass_body_shape(10, 5, 110, 25, 10, GLASS_HI, 0.5);
    ASSERT_EQ(s.rows.size(), 20u);
    EXPECT_DOUBLE_EQ(s.rows[0].x1, 20); // end rows inset by the full radius
    EXPECT_DOUBLE_EQ(s.rows[19].x2, 100);
    EXPECT_DOUBLE_EQ(s.rows[10].y, 15);
    EXPECT_EQ(s.outline.size(), 28u);
    EXPECT_EQ(s.outline_colour, mix(GLASS_HI, "#ffffff", 0.48));
    // Row 0: the top colour with the full specular mix.
    const std::string top = mix(GLASS_HI, "#ffffff", 0.3);
    EXPECT_EQ(s.rows[0].colour, mix(top, "#ffffff", 0.5));
    // A row in the plain middle band keeps the chained, truncated gradient.
    const std::string bottom = mix(GLASS_HI, "#000000", 0.34);
    EXPECT_EQ(s.rows[12].colour, mix(top, bottom, 12.0 / 19));
    // A rim colour replaces the computed outline.
    EXPECT_EQ(glass_body_shape(0, 0, 10, 10, 5, TEAL, 0.5, "#123456").outline_colour, "#123456");
}

TEST(Geometry, GlassBodyHeights) {
    EXPECT_TRUE(glass_body_shape(0, 0, 50, 0.5, 5, TEAL).rows.empty()); // 0.5 rounds to even 0
    EXPECT_EQ(glass_body_shape(0, 0, 50, 0.5, 5, TEAL).outline.size(), 28u);
    auto one = glass_body_shape(0, 0, 50, 1, 5, TEAL, 0.5);
    ASSERT_EQ(one.rows.size(), 1u);
    EXPECT_EQ(one.rows[0].colour, mix(mix(TEAL, "#ffffff", 0.3), "#ffffff", 0.5));
    EXPECT_EQ(glass_body_shape(0, 0, 50, 2.5, 5, TEAL).rows.size(), 2u);
}

TEST(BackdropSettings, ReadsAndClamps) {
    EXPECT_EQ(backdrop_settings(Json::object()), BackdropSettings{});
    Json s = {{"bg_mode", "Image"}, {"bg_image", "/p.jpg"}, {"bg_blur", 3.9}, {"bg_dim", 100}};
    EXPECT_EQ(backdrop_settings(s), (BackdropSettings{"Image", "/p.jpg", 3, 90}));
    s = {{"bg_mode", 7}, {"bg_blur", "x"}, {"bg_dim", -5}};
    EXPECT_EQ(backdrop_settings(s), (BackdropSettings{"Aurora", "", 14, 0}));
    s = {{"bg_blur", "20"}, {"bg_dim", 0}};
    EXPECT_EQ(backdrop_settings(s).blur, 20);
    EXPECT_EQ(backdrop_settings(s).dim, 0);
    EXPECT_STREQ(backdrop_preset("Nebula").first, "#2a1b4d");
    EXPECT_STREQ(backdrop_preset("Image").name, "Aurora");
}

} // namespace
} // namespace tw
