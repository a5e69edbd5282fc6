#include "look/colour.h"
#include "look/glow_mask.h"
#include "look/imaging.h"
#include "look/palette.h"
#include "look/tiles.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <string>
#include <vector>

namespace tw {
namespace {

class TileCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        TILE_CACHE.clear();
        renders0 = TILE_CACHE.renders;
    }
    void TearDown() override {
        HAVE_IMAGING = true;
        TILE_CACHE.clear();
    }
    long rendered() const { return TILE_CACHE.renders - renders0; }
    long renders0 = 0;
};

// A distinct colour for tile i.
std::string colour_no(int i) {
    return format_colour({i % 256, (i / 256) % 256, 77});
}

TEST_F(TileCacheTest, EqualRequestsShareOneRender) {
    QImage a = glass_tile(120, 40, 20, TEAL, BG, 0.55, 8);
    QImage b = glass_tile(120, 40, 20, TEAL, BG, 0.55, 8);
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.cacheKey(), b.cacheKey()); // the very same shared image
    EXPECT_EQ(rendered(), 1);
    // Gloss counts to two places: 0.554 is 0.55.
    QImage c = glass_tile(120, 40, 20, TEAL, BG, 0.554, 8);
    EXPECT_EQ(c.cacheKey(), a.cacheKey());
    EXPECT_EQ(rendered(), 1);
    glass_tile(120, 40, 20, TEAL, BG, 0.56, 8);
    EXPECT_EQ(rendered(), 2);
}

TEST_F(TileCacheTest, EvictsInInsertionOrderAndHitsDoNotRefresh) {
    const std::string first = tile_key(10, 10, 5, colour_no(0), BG, 0.55, 0, false, false, std::nullopt, 1.0);
    glass_tile(10, 10, 5, colour_no(0), BG);
    for (int i = 1; i < 420; ++i) {
        glass_tile(10, 10, 5, colour_no(i), BG);
        if (i == 200)
            glass_tile(10, 10, 5, colour_no(0), BG); // a hit in between
    }
    EXPECT_EQ(TILE_CACHE.size(), 420u);
    EXPECT_TRUE(TILE_CACHE.contains(first));
    EXPECT_EQ(rendered(), 420);
    glass_tile(10, 10, 5, colour_no(420), BG); // the 421st distinct tile
    EXPECT_EQ(TILE_CACHE.size(), 420u);
    EXPECT_FALSE(TILE_CACHE.contains(first));
    for (int i = 1; i <= 420; ++i)
        EXPECT_TRUE(TILE_CACHE.contains(
            tile_key(10, 10, 5, colour_no(i), BG, 0.55, 0, false, false, std::nullopt, 1.0)));
}

TEST_F(TileCacheTest, StatesChangeKeyAndSize) {
    QImage plain = glass_tile(100, 30, 15, TEAL, BG, 0.55, 0);
    EXPECT_EQ(plain.size(), QSize(100, 30));
    QImage glow = glass_tile(100, 30, 15, TEAL, BG, 0.55, 8);
    EXPECT_EQ(glow.size(), QSize(116, 46));
    QImage hover = glass_tile(100, 30, 15, TEAL, BG, 0.55, 0, true);
    QImage press = glass_tile(100, 30, 15, TEAL, BG, 0.55, 0, false, true);
    EXPECT_EQ(rendered(), 4);
    EXPECT_EQ(hover.size(), plain.size());
    EXPECT_EQ(press.size(), plain.size());

    // Hover lightens both ends of the gradient (mid-height, clear of rim and arc).
    auto sum = [](QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); };
    EXPECT_GT(sum(hover.pixel(12, 20)), sum(plain.pixel(12, 20)));
    EXPECT_GT(sum(hover.pixel(88, 20)), sum(plain.pixel(88, 20)));

    // Pressed: the body moves 1 1/3 px down, so the top row in the middle is near
    // the page colour while the unpressed tile has its bright rim there; the bottom
    // edge is cut off by the image border.
    const int bg_sum = sum(QColor(BG).rgb());
    EXPECT_LT(std::abs(sum(press.pixel(50, 0)) - bg_sum), 60);
    EXPECT_GT(sum(plain.pixel(50, 0)), bg_sum + 150);
    EXPECT_LT(sum(press.pixel(50, 29)), sum(plain.pixel(50, 29)) - 60); // its bottom rim is gone
}

TEST_F(TileCacheTest, GlowTintsTheMarginTowardItsColour) {
    QImage t = glass_tile(100, 30, 15, TEAL, BG, 0.55, 8);
    const auto [c1, c2] = gradient_for(TEAL);
    const Rgb glow = mix(parse_colour(c1), parse_colour(c2), 0.5);
    const QColor below(t.pixel(58, 30 + 8 + 4)); // under the body, inside the margin
    const Rgb bg = parse_colour(BG);
    EXPECT_GT(below.blue(), bg.b + 20);
    EXPECT_GT(below.green(), bg.g + 20);
    EXPECT_LT(below.blue(), glow.b);
    // Far corner: almost the page colour.
    EXPECT_LT(std::abs(QColor(t.pixel(0, 0)).green() - bg.g), 6);
}

TEST_F(TileCacheTest, TransparentTileLetsTheParentShow) {
    QImage t = glass_tile(100, 30, 15, TEAL, "", 0.55, 8);
    ASSERT_EQ(t.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_LT(qAlpha(t.pixel(0, 0)), 8);            // corner of the margin
    EXPECT_GT(qAlpha(t.pixel(58, 30 + 8 + 2)), 40); // glow under the body
    EXPECT_EQ(qAlpha(t.pixel(58, 23)), 255);        // the body
}

TEST_F(TileCacheTest, NothingForTinyBodiesOrWithoutImaging) {
    EXPECT_TRUE(glass_tile(1, 40, 0, TEAL, BG).isNull());
    EXPECT_TRUE(glass_tile(40, 1, 0, TEAL, BG).isNull());
    EXPECT_FALSE(glass_tile(2, 2, 1, TEAL, BG).isNull());
    HAVE_IMAGING = false;
    EXPECT_TRUE(glass_tile(100, 30, 15, TEAL, BG).isNull());
}

TEST_F(TileCacheTest, BackgroundKeySeparatesEntries) {
    QImage bg(116, 46, QImage::Format_RGB32);
    bg.fill(QColor(40, 50, 60));
    QImage a = glass_tile(100, 30, 15, TEAL, BG, 0.55, 8, false, false, &bg, std::string("1"));
    QImage b = glass_tile(100, 30, 15, TEAL, BG, 0.55, 8, false, false, &bg, std::string("2"));
    EXPECT_NE(a.cacheKey(), b.cacheKey());
    EXPECT_EQ(rendered(), 2);
    EXPECT_EQ(QColor(a.pixel(0, 0)), QColor(40, 50, 60)); // the slice shows behind the body
}

TEST_F(TileCacheTest, RendersAtTheDevicePixelRatio) {
    QImage t = glass_tile(100, 30, 15, TEAL, BG, 0.55, 8, false, false, nullptr, std::nullopt, 2.0);
    EXPECT_EQ(t.size(), QSize(232, 92));
    EXPECT_DOUBLE_EQ(t.devicePixelRatio(), 2.0);
    EXPECT_EQ(rendered(), 1);
}

// A tile drawn with the glow masks other requests left behind is the tile drawn
// with none: the kept mask is only shared where the geometry is the same.
TEST_F(TileCacheTest, KeptGlowMasksChangeNoPixel) {
    struct Req {
        int w, h, radius, glow;
        const char* colour;
        bool hover, press;
        double dpr;
    };
    const Req base{120, 40, 12, 8, TEAL, false, false, 1.0};
    const Req others[] = {
        {120, 40, 12, 8, "#e63946", false, false, 1.0}, // same mask, other colour
        {120, 40, 12, 8, TEAL, true, false, 1.0},       // hover: same mask
        {120, 40, 12, 8, TEAL, false, true, 1.0},       // pressed: the shape drops further
        {120, 40, 12, 8, TEAL, false, false, 1.5},      {120, 40, 12, 8, TEAL, false, false, 2.0},
        {120, 40, 12, 6, TEAL, false, false, 1.0},      {120, 40, 4, 8, TEAL, false, false, 1.0},
        {121, 40, 12, 8, TEAL, false, false, 1.0},      {120, 41, 12, 8, TEAL, false, false, 1.0},
    };
    auto draw = [](const Req& r) {
        TILE_CACHE.clear();
        return glass_tile(r.w, r.h, r.radius, r.colour, BG, 0.55, r.glow, r.hover, r.press, nullptr,
                          std::nullopt, r.dpr);
    };
    auto fresh = [&](const Req& r) {
        clear_glow_masks();
        return draw(r);
    };
    for (const Req& other : others) {
        SCOPED_TRACE(std::string(other.colour) + " " + std::to_string(other.w) + "x" +
                     std::to_string(other.h) + " r" + std::to_string(other.radius) + " g" +
                     std::to_string(other.glow) + (other.hover ? " hover" : "") +
                     (other.press ? " press" : "") + " dpr " + std::to_string(other.dpr));
        const QImage want = fresh(other);
        fresh(base);
        EXPECT_EQ(draw(other), want) << "after the base tile";
        const QImage base_alone = fresh(base);
        draw(other);
        EXPECT_EQ(draw(base), base_alone) << "the base tile after it";
    }
    // Past the number kept, the oldest goes and comes back the same.
    const QImage first = fresh(base);
    for (int w = 20; w < 60; ++w)
        draw({w, 30, 8, 8, TEAL, false, false, 1.0});
    EXPECT_EQ(draw(base), first);
}

// Rendered ahead on another thread, a tile is the one the paint would have made,
// counted once when the paint takes it; many at once come out as they do one by one.
TEST_F(TileCacheTest, TilesRenderedAheadAreTheTilesThePaintMakes) {
    std::vector<TileRequest> requests;
    for (int i = 0; i < 24; ++i) // past MAX_AHEAD: the rest are left to the paint
        requests.push_back({40 + i, 30, 15, i % 2 ? TEAL : GLASS_HI, 0.5, i % 3 ? 8 : 0, i % 4 == 1,
                            i % 7 == 3, i % 5 ? 1.0 : 1.5});
    for (const TileRequest& t : requests)
        prefetch_tile(t);
    prefetch_tile(requests[0]); // already on its way
    EXPECT_EQ(TILE_CACHE.ahead_count(), TileCache::MAX_AHEAD);
    std::vector<QImage> painted;
    for (const TileRequest& t : requests)
        painted.push_back(glass_tile(t));
    EXPECT_EQ(TILE_CACHE.ahead_count(), 0u);
    EXPECT_EQ(rendered(), 24);
    prefetch_tile(requests.back()); // cached
    EXPECT_EQ(TILE_CACHE.ahead_count(), 0u);
    for (size_t i = 0; i < requests.size(); ++i) {
        TILE_CACHE.clear();
        clear_glow_masks();
        EXPECT_EQ(glass_tile(requests[i]), painted[i]) << "tile " << i;
    }
    // A clear forgets the renders on their way; without imaging none starts.
    prefetch_tile(requests[1]);
    TILE_CACHE.clear();
    EXPECT_EQ(TILE_CACHE.ahead_count(), 0u);
    HAVE_IMAGING = false;
    prefetch_tile(requests[1]);
    EXPECT_EQ(TILE_CACHE.ahead_count(), 0u);
}

// ------------------------------------------------------------------ imaging

QImage flat(int w, int h, QColor c, QImage::Format f = QImage::Format_RGB32) {
    QImage img(w, h, f);
    img.fill(c);
    return img;
}

TEST(Imaging, BlurKeepsFlatImagesAndSpreadsEvenly) {
    QImage img = flat(64, 48, QColor(10, 200, 90));
    imaging::gaussian_blur(img, 7.5);
    EXPECT_EQ(img, flat(64, 48, QColor(10, 200, 90)));

    QImage dot(41, 41, QImage::Format_Alpha8);
    dot.fill(0);
    dot.scanLine(20)[20] = 255;
    *(dot.scanLine(10) + 10) = 0;
    QImage before = dot;
    imaging::gaussian_blur(dot, 0);
    EXPECT_EQ(dot, before); // radius 0: untouched
    QImage big(101, 101, QImage::Format_Alpha8);
    big.fill(0);
    for (int y = 40; y < 61; ++y)
        for (int x = 40; x < 61; ++x)
            big.scanLine(y)[x] = 200;
    imaging::gaussian_blur(big, 6);
    const uint8_t centre = big.scanLine(50)[50];
    EXPECT_GT(centre, 150);
    EXPECT_LT(centre, 200);
    // Symmetric and falling off with distance.
    EXPECT_EQ(big.scanLine(50)[35], big.scanLine(50)[65]);
    EXPECT_EQ(big.scanLine(35)[50], big.scanLine(65)[50]);
    EXPECT_GT(big.scanLine(50)[38], big.scanLine(50)[30]);
    EXPECT_EQ(big.scanLine(0)[0], 0);
}

TEST(Imaging, ResamplingTable) {
    struct Case {
        imaging::Filter f;
        QSize from, to;
    };
    const Case cases[] = {
        {imaging::Filter::Lanczos, {300, 200}, {100, 67}},
        {imaging::Filter::Lanczos, {40, 40}, {97, 13}},
        {imaging::Filter::Bicubic, {96, 96}, {1160, 810}},
        {imaging::Filter::Bicubic, {5, 3}, {2, 2}},
    };
    for (const auto& c : cases) {
        // Flat stays flat, exactly, whatever the scale.
        QImage out = imaging::resample(flat(c.from.width(), c.from.height(), QColor(33, 140, 250)),
                                       c.to.width(), c.to.height(), c.f);
        ASSERT_EQ(out.size(), c.to);
        EXPECT_EQ(out, flat(c.to.width(), c.to.height(), QColor(33, 140, 250))) << c.to.width();
    }
    // A fine checkerboard reduces to its mean grey.
    QImage checks(90, 90, QImage::Format_Grayscale8);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 90; ++x)
            checks.scanLine(y)[x] = ((x + y) % 2) ? 255 : 0;
    QImage small = imaging::resize_lanczos(checks, 30, 30);
    EXPECT_NEAR(small.scanLine(15)[15], 127, 3);
}

TEST(Imaging, ResampleBoxTakesThatPart) {
    // Left half red, right half blue: the right half box comes out all blue.
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(Qt::red);
    for (int y = 0; y < 100; ++y)
        for (int x = 100; x < 200; ++x)
            img.setPixel(x, y, qRgb(0, 0, 255));
    QImage right = imaging::resize_lanczos(img, 25, 25, QRectF(125, 0, 75, 100));
    EXPECT_EQ(QColor(right.pixel(0, 12)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(right.pixel(24, 12)), QColor(0, 0, 255));
}

} // namespace
} // namespace tw
