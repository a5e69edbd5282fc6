/*
 * Renders backdrops at small sizes under chosen settings and judges them by their pixels, their
 * size and the counters the Backdrop keeps. The settings go in through a callback, so a test can
 * change them between two calls and see what is rendered or read again. Rules that hold exactly,
 * such as fallbacks and clamped values, are checked by comparing whole images, while scaled or
 * blurred pictures are compared by brightness, by colour thresholds or by a signal-to-noise ratio.
 * Pictures are written to a temporary folder first, since the Backdrop takes them by path.
 */
#include "look/backdrop.h"
#include "look/tiles.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <cmath>

namespace tw {
namespace {

// The callback captures this and returns the settings by reference, so a Fixture must stay where
// it was built: a copy would still read the settings of the original. An empty object stands for
// the defaults, which show Aurora.
struct Fixture {
    Json settings = Json::object();
    Backdrop b;
    Fixture() {
        b.settings = [this]() -> const Json& { return settings; };
    }
};

// CRC-32 as PNG chunks carry it.
uint32_t crc32_of(const char* data, size_t n) {
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
        c ^= static_cast<uint8_t>(data[i]);
        // One step per bit, lowest first. 0u - (c & 1u) is all ones when the low bit is set and 0
        // otherwise, so the polynomial is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
}

// Plain average of the three channels over rows y0 up to but not including y1, on a scale of 0 to
// 255. The range must hold at least one row, or the division is by zero.
double mean_luma(const QImage& img, int y0, int y1) {
    double s = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            s += qRed(c) + qGreen(c) + qBlue(c);
        }
    return s / ((y1 - y0) * img.width() * 3.0);
}

// Loops over the size of a, so b must be at least as large. Higher means closer: a mean squared
// error of 1 gives about 48 dB. Identical images would divide by zero and return 99 instead.
double psnr(const QImage& a, const QImage& b) {
    double se = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d[3] = {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)};
            for (int v : d)
                se += v * v;
        }
    const double mse = se / (a.width() * a.height() * 3.0);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// A photo-like picture: gradient, soft and hard shapes, noise.
QImage photo(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(30, 80, 140));
    g.setColorAt(1, QColor(200, 120, 40));
    p.fillRect(img.rect(), g);
    // A fixed seed repeats the same shapes and noise on each run, so the thresholds below meet the
    // same picture.
    QRandomGenerator rng(7);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 120; ++i) {
        p.setBrush(QColor::fromRgb(rng.bounded(256), rng.bounded(256), rng.bounded(256)));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(rng.bounded(w), rng.bounded(h)), rng.bounded(10, 120), rng.bounded(10, 120));
    }
    // The painter must let go of the image before the loop below writes to its rows directly.
    p.end();
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // The upper bound is exclusive, so n runs from -12 to 12. Blue moves against red and
            // green, which makes the noise vary in hue as well as in brightness.
            const int n = rng.bounded(-12, 13);
            row[x] = qRgb(std::clamp(qRed(row[x]) + n, 0, 255), std::clamp(qGreen(row[x]) + n, 0, 255),
                          std::clamp(qBlue(row[x]) - n, 0, 255));
        }
    }
    return img;
}

TEST(Backdrop, SameSizeAndSettingsGiveTheSameImage) {
    Fixture f;
    QImage a = f.b.image_for(300, 200);
    QImage b = f.b.image_for(300, 200);
    ASSERT_FALSE(a.isNull());
    // Equal cache keys mean the two images share one pixel buffer, which is more than having equal
    // pixels.
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    EXPECT_EQ(f.b.renders, 1);
    EXPECT_EQ(f.b.image_for(301, 200).size(), QSize(301, 200));
    EXPECT_EQ(f.b.renders, 2);
}

// A gradient prepared on another thread is the one image_for would render, and is
// dropped when the settings or the size changed meanwhile.
TEST(Backdrop, PreparedGradientIsTakenOnlyWhenNothingChanged) {
    Fixture plain;
    const QImage want = plain.b.image_for(300, 200, 1.5);
    struct Case {
        const char* name;
        int w;
        Json mode;
        QSize size;
    } cases[] = {{"unchanged", 300, "Aurora", {450, 300}},
                 {"resized", 320, "Aurora", {480, 300}},
                 {"other preset", 300, "Nebula", {450, 300}}};
    for (const auto& c : cases) {
        Fixture f;
        f.b.prepare(300, 200, 1.5);
        // Changed after prepare has started, so in the "other preset" case the prepared gradient
        // belongs to settings that no longer hold. Sizes are in device pixels: 300 x 200 at 1.5
        // gives 450 x 300.
        f.settings["bg_mode"] = c.mode;
        const QImage got = f.b.image_for(c.w, 200, 1.5);
        EXPECT_EQ(got.size(), c.size) << c.name;
        Fixture direct;
        direct.settings["bg_mode"] = c.mode;
        EXPECT_EQ(got, direct.b.image_for(c.w, 200, 1.5)) << c.name;
        if (std::string(c.name) == "unchanged") {
            EXPECT_EQ(got, want);
        }
    }
}

TEST(Backdrop, WindowsUnder40PixelsGetNothing) {
    Fixture f;
    EXPECT_TRUE(f.b.image_for(200, 39).isNull());
    EXPECT_TRUE(f.b.image_for(39, 200).isNull());
    EXPECT_FALSE(f.b.image_for(40, 40).isNull());
    // A global shared with the other tests, so it has to be set back before this one ends.
    HAVE_IMAGING = false;
    EXPECT_TRUE(f.b.image_for(200, 200).isNull());
    HAVE_IMAGING = true;
}

TEST(Backdrop, ImageModeWithoutAPictureShowsAurora) {
    Fixture aurora, image, nebula;
    image.settings = {{"bg_mode", "Image"}, {"bg_image", ""}};
    nebula.settings = {{"bg_mode", "Nebula"}};
    const QImage a = aurora.b.image_for(240, 160);
    EXPECT_EQ(image.b.image_for(240, 160), a);
    // The same Backdrop gets a path that does not exist, so an empty path and a missing file are
    // both shown to end in Aurora.
    image.settings["bg_image"] = "/no/such/picture.jpg";
    EXPECT_EQ(image.b.image_for(240, 160), a);
    const QImage n = nebula.b.image_for(240, 160);
    EXPECT_NE(n, a);
    // Aurora runs from teal (top left) to plum (bottom right); Nebula starts violet.
    const QColor a_mid(a.pixel(40, 80)), n_mid(n.pixel(40, 80));
    EXPECT_GT(a_mid.green(), a_mid.red());
    EXPECT_GT(n_mid.blue(), n_mid.green());
}

TEST(Backdrop, VeilAndScrims) {
    Fixture light, dark, full, capped, none;
    light.settings = {{"bg_dim", 25}};
    dark.settings = {{"bg_dim", 85}};
    full.settings = {{"bg_dim", 90}};
    capped.settings = {{"bg_dim", 100}};
    none.settings = {{"bg_dim", 0}};
    const QImage l = light.b.image_for(200, 300), d = dark.b.image_for(200, 300);
    EXPECT_GT(mean_luma(l, 120, 180), mean_luma(d, 120, 180) + 3);
    EXPECT_EQ(full.b.image_for(200, 300), capped.b.image_for(200, 300)); // 100 acts as 90

    // Scrims in every case: top and bottom rows darker than the middle.
    const QImage n = none.b.image_for(200, 300);
    // A single edge row is compared with rows 140 to 159. The image with bg_dim 0 is among them,
    // which shows that the scrims do not depend on the veil.
    for (const QImage* img : {&l, &d, &n}) {
        EXPECT_LT(mean_luma(*img, 0, 1), mean_luma(*img, 140, 160));
        EXPECT_LT(mean_luma(*img, 299, 300), mean_luma(*img, 140, 160));
    }
}

// The height already fits, so the scale is 1 and the 300 spare columns are cut evenly, 150 from
// each side. The colour seam at column 200 lands at column 50 of the window.
TEST(Backdrop, PictureCoversAndCropsTheCentre) {
    test::TempDir dir;
    // 400 x 100, left half red, right half blue: a 100 x 100 window sees columns 150..249.
    QImage pic(400, 100, QImage::Format_RGB32);
    pic.fill(QColor(255, 0, 0));
    for (int y = 0; y < 100; ++y)
        for (int x = 200; x < 400; ++x)
            pic.setPixel(x, y, qRgb(0, 0, 255));
    const std::string path = (dir / "wide.png").string();
    ASSERT_TRUE(pic.save(QString::fromStdString(path)));
    Fixture f;
    f.settings = {{"bg_mode", "Image"}, {"bg_image", path}, {"bg_blur", 0}, {"bg_dim", 0}};
    const QImage img = f.b.image_for(100, 100);
    ASSERT_FALSE(img.isNull());
    // Both samples lie 30 pixels from the seam. Thresholds stand in for exact colours because the
    // scrims are drawn even with bg_dim 0.
    const QColor left(img.pixel(20, 50)), right(img.pixel(80, 50));
    EXPECT_GT(left.red(), 200);
    EXPECT_LT(left.blue(), 30);
    EXPECT_GT(right.blue(), 200);
    EXPECT_LT(right.red(), 30);
    // Every edge column and row is painted, none left empty.
    EXPECT_GT(QColor(img.pixel(0, 50)).red(), 200);
    EXPECT_GT(QColor(img.pixel(99, 50)).blue(), 200);
    EXPECT_EQ(f.b.loads, 1);
    f.b.image_for(120, 100); // new size: rendered from the held picture, not read again
    EXPECT_EQ(f.b.loads, 1);
}

TEST(Backdrop, UnreadableAndHugePicturesFallBackToAurora) {
    test::TempDir dir;
    Fixture aurora;
    const QImage a = aurora.b.image_for(120, 90);

    // Begins with the bytes of a JPEG file, so it is the content after them that fails and not
    // just an unknown type.
    test::write_file(dir / "broken.jpg", "\xff\xd8\xff this is not a picture");
    Fixture broken;
    broken.settings = {{"bg_mode", "Image"}, {"bg_image", (dir / "broken.jpg").string()}};
    EXPECT_EQ(broken.b.image_for(120, 90), a);

    // A tiny PNG whose header claims 30000 x 30000 pixels.
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(Qt::white);
    const std::string bomb = (dir / "bomb.png").string();
    ASSERT_TRUE(small.save(QString::fromStdString(bomb)));
    std::string bytes = test::read_file(bomb);
    // PNG stores its numbers with the highest byte first.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
    };
    put32(16, 30000); // IHDR width and height
    put32(20, 30000);
    // The checksum covers the chunk's type and data, 4 + 13 bytes from offset 12, and is stored
    // right after them at 29. Left stale, it could get the file refused as damaged, and the size
    // limit would go untested.
    put32(29, crc32_of(bytes.data() + 12, 17));
    test::write_file(bomb, bytes);
    Fixture huge;
    huge.settings = {{"bg_mode", "Image"}, {"bg_image", bomb}};
    EXPECT_EQ(huge.b.image_for(120, 90), a);
    EXPECT_EQ(huge.b.loads, 0); // refused before decoding
}

TEST(Backdrop, DecoderReductionLooksTheSame) {
    test::TempDir dir;
    const std::string path = (dir / "photo.jpg").string();
    ASSERT_TRUE(photo(1600, 1200).save(QString::fromStdString(path), "JPEG", 90));
    Fixture reduced, whole;
    // Without blur or veil, nothing hides a difference between the two ways of decoding.
    reduced.settings = {{"bg_mode", "Image"}, {"bg_image", path}, {"bg_blur", 0}, {"bg_dim", 0}};
    whole.settings = reduced.settings;
    whole.b.decoder_reduction = false;
    const QImage r = reduced.b.image_for(300, 200), w = whole.b.image_for(300, 200);
    EXPECT_LT(reduced.b.src.width(), 1600); // decoded reduced
    EXPECT_EQ(whole.b.src.width(), 1600);
    // 38 dB is a mean squared error of about 10, or roughly 3 levels out of 255 per channel.
    EXPECT_GT(psnr(r, w), 38.0);
    // A larger window than the reduced picture covers reads it again, larger.
    EXPECT_EQ(reduced.b.loads, 1);
    // Smaller in both directions, so the picture already held is large enough.
    reduced.b.image_for(290, 190);
    EXPECT_EQ(reduced.b.loads, 1);
    reduced.b.image_for(1000, 700);
    EXPECT_EQ(reduced.b.loads, 2);
    EXPECT_GE(reduced.b.src.width(), 1000);
}

TEST(Backdrop, AStrongBlurIsWorkedBelowTheWindowSizeAndLooksTheSame) {
    test::TempDir dir;
    const std::string path = (dir / "photo.jpg").string();
    ASSERT_TRUE(photo(3200, 2400).save(QString::fromStdString(path), "JPEG", 90));
    for (int blur : {6, 14, 40}) {
        SCOPED_TRACE("blur " + std::to_string(blur));
        Fixture reduced, whole;
        reduced.settings = {{"bg_mode", "Image"}, {"bg_image", path}, {"bg_blur", blur}, {"bg_dim", 55}};
        whole.settings = reduced.settings;
        whole.b.decoder_reduction = false;
        const QImage r = reduced.b.image_for(580, 405), w = whole.b.image_for(580, 405);
        ASSERT_EQ(r.size(), w.size());
        // To cover 580 x 405 a 4:3 picture has to be 580 x 435, so a narrower source is scaled up
        // afterwards. That is acceptable only because the blur removes the fine detail anyway.
        EXPECT_LT(reduced.b.src.width(), 580); // decoded below the window's width
        // Stricter than the 38 dB asked of the sharp picture: 45 dB is a mean squared error of
        // about 2.
        EXPECT_GT(psnr(r, w), 45.0);
    }
}

TEST(Backdrop, BlurZeroLeavesThePictureSharp) {
    test::TempDir dir;
    QImage pic(200, 200, QImage::Format_RGB32);
    pic.fill(Qt::black);
    for (int y = 0; y < 200; ++y)
        for (int x = 100; x < 200; ++x)
            pic.setPixel(x, y, qRgb(255, 255, 255));
    const std::string path = (dir / "edge.png").string();
    ASSERT_TRUE(pic.save(QString::fromStdString(path)));
    Fixture sharp, soft;
    sharp.settings = {{"bg_mode", "Image"}, {"bg_image", path}, {"bg_blur", 0}, {"bg_dim", 0}};
    soft.settings = {{"bg_mode", "Image"}, {"bg_image", path}, {"bg_blur", 14}, {"bg_dim", 0}};
    // Picture and window have the same size, so no scaling softens the edge between columns 99 and
    // 100. Column 95 is black in the picture, and only blur can carry white that far.
    const QImage s = sharp.b.image_for(200, 200), b = soft.b.image_for(200, 200);
    EXPECT_LT(QColor(s.pixel(95, 100)).red(), 10);
    EXPECT_GT(QColor(s.pixel(104, 100)).red(), 245);
    EXPECT_GT(QColor(b.pixel(95, 100)).red(), 60);
}

TEST(Backdrop, RendersAtTheDevicePixelRatio) {
    Fixture f;
    const QImage img = f.b.image_for(100, 80, 2.0);
    // The size counts device pixels. With the ratio set on the image, Qt still draws it as 100 x
    // 80.
    EXPECT_EQ(img.size(), QSize(200, 160));
    EXPECT_DOUBLE_EQ(img.devicePixelRatio(), 2.0);
}

} // namespace
} // namespace tw
