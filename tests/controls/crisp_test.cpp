// One-pixel outlines on whole device pixels, and controls standing on their own
// page colour.
#include "controls/buttons.h"
#include "controls/card.h"
#include "controls/chips.h"
#include "look/colour.h"
#include "look/geometry.h"
#include "look/palette.h"
#include "look/vector_glass.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>
#include <cmath>

namespace tw {
namespace {

class Flat : public QWidget {
public:
    explicit Flat(std::string colour, QSize size = {300, 160}) : colour_(std::move(colour)) { resize(size); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), qcolor(colour_));
    }

private:
    std::string colour_;
};

// w and its children as they land on a screen of the given pixel ratio.
QImage render_at(QWidget* w, double dpr) {
    QImage img(QSize(qCeil(w->width() * dpr), qCeil(w->height() * dpr)), QImage::Format_RGB32);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::black);
    w->render(&img);
    return img;
}

std::string at(const QImage& img, int x, int y) {
    return QColor(img.pixel(x, y)).name().toStdString();
}

TEST(Crisp, StrokesCoverWholeDevicePixels) {
    struct Case {
        double edge, width, scale, offset, centre, pen;
    };
    for (const Case& c : {
             Case{1, 1, 1, 0, 1.5, 1},             // pixel 1 exactly
             Case{1, 1, 2, 0, 1.5, 1},             // device pixels 2 and 3
             Case{1, 1, 1.25, 0, 1.2, 0.8},        // device pixel 1 (1.25 falls in it)
             Case{2, 1, 1.5, 0, 8.0 / 3, 4.0 / 3}, // device pixels 3 and 4
             Case{2, 2, 1, 0, 3, 2},               // pixels 2 and 3
             Case{1, 1, 1, 7, 1.5, 1},             // a whole offset changes nothing
             Case{0.5, 1, 1, 0, 0.5, 1},           // half a pixel: the pixel it falls in
         }) {
        SCOPED_TRACE(testing::Message() << c.edge << " " << c.width << " @" << c.scale);
        const CrispStroke s = crisp_stroke(c.edge, c.width, c.scale, c.offset);
        EXPECT_NEAR(s.centre, c.centre, 1e-9);
        EXPECT_NEAR(s.width, c.pen, 1e-9);
    }
}

// The default card: page, BORDER, then the 7 % light edge, at both ends of a row.
TEST(Crisp, CardOutlineAndLightEdgeAtRatioOneAndTwo) {
    Flat page(BG);
    auto* card = new Card(&page);
    card->setGeometry(20, 20, 200, 100);
    const std::string light = mix(GLASS, "#ffffff", 0.07);
    ASSERT_EQ(light, "#253037");
    for (int dpr : {1, 2}) {
        SCOPED_TRACE(dpr);
        const QImage img = render_at(&page, dpr);
        const int y = (20 + 50) * dpr, left = 20 * dpr, right = (20 + 200) * dpr - 1;
        const std::vector<std::string> want{BG, BORDER, light};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < dpr; ++k) {
                EXPECT_EQ(at(img, left + i * dpr + k, y), want[i]) << "left " << i;
                EXPECT_EQ(at(img, right - i * dpr - k, y), want[i]) << "right " << i;
            }
        EXPECT_EQ(at(img, left + 3 * dpr, y), GLASS);
        // Top and bottom edges the same way.
        const int x = (20 + 100) * dpr, top = 20 * dpr, bottom = (20 + 100) * dpr - 1;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(at(img, x, top + i * dpr), want[i]) << "top " << i;
            EXPECT_EQ(at(img, x, bottom - i * dpr), want[i]) << "bottom " << i;
        }
    }
}

// At fractional ratios each line is solid, never a blend; two one-pixel lines
// share three device pixels at 1.5, so the inner one may cover part of the outer.
TEST(Crisp, CardOutlineStaysSolidAtFractionalRatios) {
    Flat page(BG);
    auto* card = new Card(&page);
    card->setGeometry(21, 17, 203, 101);
    for (double dpr : {1.25, 1.5, 1.75}) {
        SCOPED_TRACE(dpr);
        const QImage img = render_at(&page, dpr);
        const int y = static_cast<int>((17 + 50) * dpr);
        int x = 0;
        while (x < img.width() && at(img, x, y) == BG)
            ++x;
        EXPECT_EQ(at(img, x, y), BORDER);
        int run = 0;
        while (at(img, x + run, y) == BORDER)
            ++run;
        EXPECT_GE(run, 1);
        EXPECT_EQ(at(img, x + run, y), mix(GLASS, "#ffffff", 0.07));
    }
}

// glass_body(10, 10, 110, 50, radius 8): outline on the edge pixels, rows whole.
TEST(Crisp, GlassBodyOutlineAndRowsAtRatioOneAndTwo) {
    const BodyShape shape = glass_body_shape(10, 10, 110, 50, 8, GLASS_HI);
    for (int dpr : {1, 2}) {
        SCOPED_TRACE(dpr);
        QImage img(200 * dpr, 60 * dpr, QImage::Format_RGB32);
        img.setDevicePixelRatio(dpr);
        img.fill(qcolor(BG));
        {
            QPainter p(&img);
            glass_body(p, 10, 10, 110, 50, 8, GLASS_HI);
        }
        const std::string outline = shape.outline_colour;
        ASSERT_EQ(outline, mix(GLASS_HI, "#ffffff", 0.48));
        for (int k = 0; k < dpr; ++k) {
            EXPECT_EQ(at(img, 10 * dpr + k, 30 * dpr), outline);  // left edge, middle row
            EXPECT_EQ(at(img, 110 * dpr + k, 30 * dpr), outline); // right edge
            EXPECT_EQ(at(img, 60 * dpr, 10 * dpr + k), outline);  // top edge
            EXPECT_EQ(at(img, 60 * dpr, 50 * dpr + k), outline);  // bottom edge, below the last row
            EXPECT_EQ(at(img, 9 * dpr + k, 30 * dpr), BG);        // just outside
            EXPECT_EQ(at(img, 111 * dpr + k, 30 * dpr), BG);
        }
        // Every inner row in its own colour on both its device rows.
        for (int i : {1, 5, 15, 25, 38})
            for (int k = 0; k < dpr; ++k)
                EXPECT_EQ(at(img, 60 * dpr, (10 + i) * dpr + k), shape.rows[static_cast<size_t>(i)].colour)
                    << "row " << i;
    }
}

// A control on a page colour of its own keeps it, whatever its parent paints: the
// popup's body blinks to a dim priority colour around the details card and the
// MARK AS DONE button, which stand on BG_DEEP.
TEST(Crisp, ControlsOffTheWindowPageStandOnTheirOwnColour) {
    const std::string blinking = shade(ORANGE, 0.16);
    std::vector<QImage> looks;
    for (const std::string& under : {std::string(BG_DEEP), blinking}) {
        Flat page(under, {420, 200});
        auto* card = new Card(&page, BG_DEEP, "#131c22", BORDER, 20, 24, 18);
        card->setGeometry(10, 10, 200, 80);
        const QFont f(FS, 14, QFont::Bold);
        auto* done = new RButton(&page, "MARK AS DONE", {}, BG_DEEP, TEAL, "#08181a", &f, 34, 15);
        done->move(10, 100);
        const QImage img = render_at(&page, 1);
        EXPECT_EQ(at(img, 10, 10), BG_DEEP); // the card's corner
        EXPECT_EQ(at(img, 209, 89), BG_DEEP);
        EXPECT_EQ(at(img, 10, 100), BG_DEEP); // the far corner of the button's glow margin
        looks.push_back(img.copy(done->geometry()));
    }
    EXPECT_EQ(looks[0], looks[1]);
}

TEST(Crisp, TimeWheelShowsTheOrdinaryArrow) {
    Flat page(GLASS);
    TimeWheel wheel(&page, GLASS);
    EXPECT_EQ(wheel.cursor().shape(), Qt::ArrowCursor);
    RButton button(&page, "OK");
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
}

} // namespace
} // namespace tw
