/*
 * Drives the custom-drawn controls with simulated mouse, wheel and key events and checks the
 * outcome in their fields, callbacks, accessibility data and painted pixels. Controls are placed
 * on a page of one flat colour, so a pixel that differs from it shows a glow or a body. Sounds are
 * counted through the global CLICK hook, and two tests change the global SCALE or HAVE_IMAGING and
 * put it back before their checks. Expected sizes go through S(), so they follow the display
 * scale.
 */
#include "controls/buttons.h"
#include "controls/card.h"
#include "controls/chips.h"
#include "controls/click.h"
#include "controls/forms.h"
#include "controls/scroll_area.h"
#include "look/colour.h"
#include "look/display.h"
#include "look/palette.h"
#include "look/tiles.h"
#include "look/vector_glass.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <memory>

namespace tw {
namespace {

// Counts clicks; restores the hook after the test.
struct Clicks {
    int n = 0;
    Clicks() {
        // The hook keeps a pointer to this object, so it must stay where it was created and only
        // one may be in use at a time; the destructor clears the hook before the pointer goes
        // stale.
        CLICK = [this] { ++n; };
    }
    ~Clicks() { CLICK = nullptr; }
};

// A flat parent in one colour, so grabbed images show what lies behind a control.
class Page : public QWidget {
public:
    explicit Page(const char* colour) : colour_(colour) { resize(400, 300); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), qcolor(colour_));
    }

private:
    // Only the pointer is kept, so the text must outlive the page, as the palette constants do.
    const char* colour_;
};

// RGB32 has no transparency, so a pixel can be compared with a plain colour directly.
QImage grab(QWidget* w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// delta is in Qt's wheel units, 120 for one notch, positive when turned away from the user. The
// pixel delta is zero, as with an ordinary mouse wheel.
void send_wheel(QWidget* w, QPoint at, int delta) {
    QWheelEvent e(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(0, 0), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// ------------------------------------------------------------------ Switch

TEST(Switch, ClickFlipsAndCallsBackWithTheNewValue) {
    Clicks clicks;
    Page page(GLASS);
    std::vector<bool> got;
    // Starts switched on, so the first click must report false.
    auto* sw = new Switch(&page, GLASS, true, [&](bool v) { got.push_back(v); });
    page.show();
    QTest::mouseClick(sw, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(sw->value);
    EXPECT_EQ(got, std::vector<bool>{false});
    EXPECT_EQ(clicks.n, 1);
    sw->set(true); // no command, no sound
    EXPECT_TRUE(sw->value);
    EXPECT_EQ(got.size(), 1u);
    EXPECT_EQ(clicks.n, 1);
}

// The control is wider than its track by a glow margin on each side. The track therefore runs from
// glow to glow + track_w, and the whole knob, centre plus or minus radius, has to lie within that.
TEST(Switch, KnobInsideTheTrackAndOffTrackGreyWithoutGlow) {
    Page page(GLASS);
    auto* sw = new Switch(&page, GLASS, true);
    page.show();
    for (bool on : {true, false}) {
        sw->set(on);
        const QPointF c = sw->knob_centre();
        const double r = sw->knob_radius();
        EXPECT_GE(c.x() - r, sw->glow) << on;
        EXPECT_LE(c.x() + r, sw->glow + sw->track_w) << on;
        EXPECT_GE(c.y() - r, sw->glow) << on;
        EXPECT_LE(c.y() + r, sw->glow + sw->track_h) << on;
    }
    // The loop above ends with false, so the switch is off here and in the grab that follows.
    EXPECT_LT(sw->knob_centre().x(), sw->width() / 2.0); // off: knob at the left end
    EXPECT_EQ(sw->track_colour(), "#3a4750");
    // Cut out of an image of the page and not taken from the switch alone, so the margin shows
    // what really lies behind it.
    const QImage off = grab(&page).copy(sw->geometry());
    // Below the track, inside the glow margin: the page colour, untinted.
    EXPECT_EQ(QColor(off.pixel(sw->width() / 2, sw->height() - 2)), QColor(GLASS));
    sw->set(true);
    const QImage on = grab(&page).copy(sw->geometry());
    EXPECT_NE(QColor(on.pixel(sw->width() / 2, sw->height() - 2)), QColor(GLASS));
}

// ------------------------------------------------------------------ RButton

TEST(RButton, PressMovesTheLabelAndReleaseRunsTheCommand) {
    // A press makes the sound and moves the label; the command waits for the release. The label's
    // movement is measured in pixels because no field tells it.
    Clicks clicks;
    Page page(BG);
    int runs = 0;
    auto* b = new RButton(
        &page, "Save", [&] { ++runs; }, BG, TEAL, "#08181a");
    page.show();
    const QPoint mid(b->width() / 2, b->height() / 2);
    // The label's lowest dark row, before and while pressed.
    auto label_bottom = [&] {
        // The label colour has a grey value of about 18 and so falls below the limit of 40 that
        // the teal body exceeds. Rows near the body's edges are left out so that its outline is
        // not taken for text; -1 means that no label was found.
        const QImage img = grab(b);
        int last = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = b->glow + 10; x < b->glow + b->body_w - 10; ++x)
                if (qGray(img.pixel(x, y)) < 40 && y > b->glow + 4 && y < b->glow + b->body_h - 3)
                    last = y;
        return last;
    };
    const int before = label_bottom();
    QTest::mousePress(b, Qt::LeftButton, {}, mid);
    EXPECT_TRUE(b->press);
    EXPECT_EQ(clicks.n, 1);
    EXPECT_EQ(runs, 0);
    // The label sinks by two scaled pixels, so the lowest dark row must move by just that much.
    EXPECT_EQ(label_bottom(), before + S(2));
    QTest::mouseRelease(b, Qt::LeftButton, {}, mid);
    EXPECT_FALSE(b->press);
    EXPECT_TRUE(b->hover);
    EXPECT_EQ(runs, 1);
}

// The width is settled by the first text; a longer one must not push neighbouring controls about.
TEST(RButton, SetTextKeepsTheSize) {
    Page page(BG);
    auto* b = new RButton(&page, "Go", {});
    const QSize s = b->size();
    b->set_text("A much longer label than before");
    EXPECT_EQ(b->size(), s);
    EXPECT_EQ(b->text, "A much longer label than before");
}

TEST(RButton, GlowMarginOnlyForColouredFills) {
    Page page(BG);
    auto* teal = new RButton(&page, "Save", {}, BG, TEAL);
    auto* plain = new RButton(&page, "Save", {}, BG, GLASS_HI);
    plain->move(0, 150);
    // The same text gives the same body, so the whole difference is the glow margin, S(8) on each
    // of two sides.
    EXPECT_EQ(teal->width(), plain->width() + 2 * S(8));
    EXPECT_EQ(teal->height(), plain->height() + 2 * S(8));
    page.show();
    const QImage img = grab(&page);
    // Just below a teal body the margin is tinted toward its glow colour.
    const auto [c1, c2] = gradient_for(TEAL);
    // The halfway colour of the button's gradient, used as the tint to expect in the margin.
    const Rgb glow = mix(parse_colour(c1), parse_colour(c2), 0.5);
    // Three pixels into the bottom margin, close enough to the body for the glow to be clearly
    // visible.
    const QColor tinted(img.pixel(teal->width() / 2, teal->height() - S(8) + 3));
    const Rgb bg = parse_colour(BG);
    EXPECT_GT(tinted.blue(), bg.b + 20);
    // Being bluer than the page is not enough; the pixel must also be nearer to the glow colour
    // than the page itself is.
    EXPECT_LT(std::abs(tinted.blue() - glow.b), std::abs(bg.b - glow.b));
    // A neutral button has no margin: just outside its corner lies the bare page.
    EXPECT_EQ(QColor(img.pixel(plain->width() / 2, 150 + plain->height() + 2)), QColor(BG));
}

// Shown, a button has its tile rendered ahead, and its paint takes that tile.
TEST(RButton, AShownButtonPaintsTheTileRenderedAhead) {
    // The cache is global and may hold tiles from earlier tests, so the count has to start from
    // empty.
    TILE_CACHE.clear();
    Page page(BG);
    auto* b = new RButton(&page, "Save", {}, BG, TEAL);
    page.show();
    EXPECT_EQ(TILE_CACHE.ahead_count(), 1u);
    const QImage shown = grab(b);
    // Painting took the waiting tile out. After the cache is cleared again, the next grab has to
    // make its own, and the pixels must be the same either way.
    EXPECT_EQ(TILE_CACHE.ahead_count(), 0u);
    TILE_CACHE.clear();
    EXPECT_EQ(grab(b), shown);
}

TEST(RButton, VectorFallbackWithoutTiles) {
    // Switched off before the button is made and on again before the checks, so a failed one
    // cannot leave later tests without tiles.
    HAVE_IMAGING = false;
    Page page(BG);
    auto* b = new RButton(&page, "Save", {}, BG, TEAL);
    page.show();
    const QImage img = grab(b);
    HAVE_IMAGING = true;
    EXPECT_TRUE(b->image.isNull());
    // The vector body still fills the body rectangle.
    EXPECT_NE(QColor(img.pixel(b->width() / 2, b->height() / 2)), QColor(BG));
}

// Unlike RButton, which waits for the release, this button runs its command on the press; the
// release must not run it a second time.
TEST(IconButton, RunsOnPressOncePerPress) {
    Clicks clicks;
    Page page(BG);
    int runs = 0;
    auto* ib = new IconButton(&page, "+", [&] { ++runs; });
    page.show();
    QTest::mousePress(ib, Qt::LeftButton, {}, QPoint(ib->width() / 2, ib->height() / 2));
    EXPECT_EQ(runs, 1);
    QTest::mouseRelease(ib, Qt::LeftButton, {}, QPoint(ib->width() / 2, ib->height() / 2));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(clicks.n, 1);
    EXPECT_EQ(ib->width(), S(38)); // GLASS_HI: no glow margin
}

// ------------------------------------------------------------------ Card

TEST(Card, ScaledPaddingPlacesTheBody) {
    const double old = SCALE;
    // SCALE is global and must be set before the card is built. At 1.5 the expected paddings of 27
    // across and 24 down come from 18 and 16.
    SCALE = 1.5;
    Page page(BG);
    auto* card = new Card(&page);
    auto* inner = new QWidget(card->body);
    inner->setFixedSize(100, 50);
    auto* lay = new QVBoxLayout(card->body);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(inner);
    card->setFixedWidth(300);
    page.show();
    card->adjustSize();
    QApplication::processEvents();
    SCALE = old;
    EXPECT_EQ(card->body->x(), 27);
    EXPECT_EQ(card->body->y(), 24);
    // QRect::right() is the last column inside the rectangle, x + width - 1, hence the extra 1;
    // bottom() works the same way.
    EXPECT_EQ(card->width() - card->body->geometry().right() - 1, 27);
    EXPECT_EQ(card->height() - card->body->geometry().bottom() - 1, 24);
    // The card follows its content's height.
    inner->setFixedSize(100, 80);
    QApplication::processEvents();
    card->adjustSize();
    // 24 above and 24 below the content. SCALE is already restored here, so the card must keep the
    // padding it was built with.
    EXPECT_EQ(card->height(), 80 + 48);
}

// ------------------------------------------------------------------ ChipBar

TEST(ChipBar, RowsByPerRow) {
    Page page(GLASS);
    std::vector<ChipOption> nine;
    for (int i = 0; i < 9; ++i)
        nine.emplace_back(std::to_string(i));
    // Nine chips at four to a row give rows of 4, 4 and 1; the last row is not filled up.
    auto* bar = new ChipBar(&page, GLASS, nine, "0", {}, TEAL, 4);
    page.show();
    QApplication::processEvents();
    ASSERT_EQ(bar->rows.size(), 3u);
    EXPECT_EQ(bar->rows[0]->layout()->count() - 1, 4); // chips plus a stretch
    EXPECT_EQ(bar->rows[1]->layout()->count() - 1, 4);
    EXPECT_EQ(bar->rows[2]->layout()->count() - 1, 1);
    EXPECT_EQ(bar->rows[0]->y(), 0);
    // bottom() + 1 is the first free line under a row, so the gap between rows is 6 pixels.
    EXPECT_EQ(bar->rows[1]->y(), bar->rows[0]->geometry().bottom() + 1 + 6);
    EXPECT_EQ(bar->rows[2]->y(), bar->rows[1]->geometry().bottom() + 1 + 6);
}

TEST(ChipBar, ValuesTextsAndNumbers) {
    Page page(GLASS);
    auto* texts = new ChipBar(&page, GLASS, {"Once", "Daily"}, "Daily");
    EXPECT_EQ(texts->chips[0]->value, Json("Once"));
    auto* nums = new ChipBar(&page, GLASS, {{Json(5), "5 min"}}, Json(5));
    EXPECT_EQ(nums->chips[0]->value, Json(5));
    // The value keeps its JSON type: a chip made with the number 5 must not hand back the text
    // "5", whatever its label says.
    EXPECT_NE(nums->chips[0]->value, Json("5"));
    EXPECT_EQ(nums->chips[0]->label, "5 min");
}

TEST(ChipBar, PickingAndDisabling) {
    // Covers three presses in turn: on another chip, on the one already chosen, and on a disabled
    // bar.
    Clicks clicks;
    Page page(GLASS);
    std::vector<Json> got;
    auto* bar = new ChipBar(&page, GLASS, {"Once", "Daily", "Weekly"}, "Daily",
                            [&](const Json& v) { got.push_back(v); });
    page.show();
    QApplication::processEvents();
    Chip* once = bar->chips[0];
    Chip* daily = bar->chips[1];
    QTest::mouseClick(once, Qt::LeftButton, {}, QPoint(once->width() / 2, once->height() / 2));
    EXPECT_EQ(bar->value, Json("Once"));
    // Picking the selected chip still clicks and calls back.
    QTest::mouseClick(once, Qt::LeftButton, {}, QPoint(once->width() / 2, once->height() / 2));
    EXPECT_EQ(got, (std::vector<Json>{"Once", "Once"}));
    EXPECT_EQ(clicks.n, 2);
    // Disabled: presses are ignored, silently.
    bar->set_enabled(false);
    QTest::mouseClick(daily, Qt::LeftButton, {}, QPoint(daily->width() / 2, daily->height() / 2));
    EXPECT_EQ(bar->value, Json("Once"));
    EXPECT_EQ(got.size(), 2u);
    EXPECT_EQ(clicks.n, 2);
}

TEST(ChipBar, OnlyTheSelectedEnabledChipGlows) {
    Page page(GLASS);
    auto* bar = new ChipBar(&page, GLASS, {"Once", "Daily", "Weekly"}, "Daily");
    page.show();
    QApplication::processEvents();
    // Just below each chip's body, inside its margin.
    auto tinted = [&](Chip* c) {
        // A fresh image on each call, so the same lambda sees the bar before and after it is
        // disabled.
        const QImage img = grab(&page);
        const QPoint p = c->mapTo(&page, QPoint(c->width() / 2, c->glow + c->body_h + 2));
        return QColor(img.pixel(p)) != QColor(GLASS);
    };
    EXPECT_FALSE(tinted(bar->chips[0]));
    EXPECT_TRUE(tinted(bar->chips[1]));
    EXPECT_FALSE(tinted(bar->chips[2]));
    // Disabling takes the glow from the chosen chip but not the choice; once enabled, the same
    // chip glows again without being picked.
    bar->set_enabled(false);
    QApplication::processEvents();
    EXPECT_FALSE(tinted(bar->chips[1]));
    bar->set_enabled(true);
    QApplication::processEvents();
    EXPECT_TRUE(tinted(bar->chips[1]));
}

// ------------------------------------------------------------------ TimeWheel

TEST(TimeWheel, Conversions) {
    struct Case {
        int hour24, minute;
        const char* h;
        const char* m;
        const char* ampm;
        int got_h, got_m;
    };
    // Hours 0 and 12 both show as 12 and differ only in AM or PM. A minute past 59 wraps without
    // carrying into the hour: 8:75 becomes 8:15, not 9:15.
    const Case cases[] = {
        {0, 5, "12", "05", "AM", 0, 5},     {12, 0, "12", "00", "PM", 12, 0},
        {23, 59, "11", "59", "PM", 23, 59}, {8, 75, "8", "15", "AM", 8, 15},
        {13, 30, "1", "30", "PM", 13, 30},
    };
    for (const auto& c : cases) {
        TimeWheel w(nullptr, GLASS, c.hour24, c.minute);
        EXPECT_EQ(w.shown(0), c.h) << c.hour24;
        EXPECT_EQ(w.shown(1), c.m) << c.hour24;
        EXPECT_EQ(w.shown(2), c.ampm) << c.hour24;
        EXPECT_EQ(w.get(), std::make_pair(c.got_h, c.got_m)) << c.hour24;
    }
}

TEST(TimeWheel, TypedDigitsSetTheTime) {
    struct Case {
        const char* keys;
        int hour24, minute; // from 5:18 PM
    };
    // Short entries keep the PM they started from: "9" gives 21:00 and "93" gives 21:30. A leading
    // zero or an hour above 12 reads as 24-hour time, so "0930" is morning. A digit that cannot
    // continue starts anew: in "961" the 6 cannot be a tens digit of minutes, so the result is
    // 6:10 PM. After four digits the next begins a new entry, so "09309" ends at 9:00, still in
    // the morning.
    const Case cases[] = {
        {"9", 21, 0},     {"900", 21, 0},   {"900a", 9, 0}, {"93", 21, 30}, {"0930", 9, 30},
        {"1745", 17, 45}, {"1230a", 0, 30}, {"12", 12, 0},  {"0", 17, 18},  {"961", 18, 10},
        {"2", 14, 0},     {"1", 13, 0},     {"p", 17, 18},  {"25", 14, 50}, {"09309", 9, 0},
    };
    for (const auto& c : cases) {
        TimeWheel w(nullptr, GLASS, 17, 18);
        int changes = 0;
        w.on_change = [&] { ++changes; };
        for (const char* k = c.keys; *k; ++k)
            QTest::keyClick(&w, *k);
        EXPECT_EQ(w.get(), std::make_pair(c.hour24, c.minute)) << c.keys;
        // A lone "0" is not yet a time and reports nothing. "p" does report, although the time was
        // in the afternoon already.
        EXPECT_EQ(changes > 0, std::string(c.keys) != "0") << c.keys;
    }
}

TEST(TimeWheel, ScreenReadersSeeThreeSpinButtons) {
    TimeWheel w(nullptr, GLASS, 21, 5);
    w.resize(400, 214);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&w);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->role(), QAccessible::SpinBox);
    ASSERT_EQ(a->childCount(), 3);
    // Current, lowest and highest value for each column. 21:05 is 9, 5 and PM; the last column
    // counts AM as 0 and PM as 1.
    const int want[3][3] = {{9, 1, 12}, {5, 0, 59}, {1, 0, 1}};
    for (int c = 0; c < 3; ++c) {
        QAccessibleValueInterface* v = a->child(c)->valueInterface();
        ASSERT_TRUE(v) << c;
        EXPECT_EQ(a->child(c)->role(), QAccessible::SpinBox);
        EXPECT_EQ(v->currentValue().toInt(), want[c][0]) << c;
        EXPECT_EQ(v->minimumValue().toInt(), want[c][1]) << c;
        EXPECT_EQ(v->maximumValue().toInt(), want[c][2]) << c;
    }
    // Setting the minute through the accessibility interface has to reach the wheel itself and
    // leave the hour at 21.
    a->child(1)->valueInterface()->setCurrentValue(45);
    EXPECT_EQ(w.get(), std::make_pair(21, 45));
    // The wheel itself is the column the arrow keys turn.
    EXPECT_EQ(a->text(QAccessible::Name), "Time, Hour");
    QTest::keyClick(&w, Qt::Key_Right);
    EXPECT_EQ(a->text(QAccessible::Name), "Time, Minute");
    EXPECT_EQ(a->valueInterface()->currentValue().toInt(), 45);
}

TEST(Controls, ScreenReadersSeeButtonsSwitchesAndChips) {
    Clicks clicks;
    QWidget page;
    auto* lay = new QVBoxLayout(&page);
    // The switch has no text of its own; put into the row's right part, it must take the row's
    // title as its name.
    auto [r, right] = row(&page, "Force maximum volume");
    std::vector<bool> flips;
    auto* sw = new Switch(right, GLASS, false, [&](bool v) { flips.push_back(v); });
    int pressed = 0;
    // The sign on this button says little when read aloud, so the name is passed separately as the
    // last argument.
    auto* icon = new IconButton(
        &page, "\u2039", [&] { ++pressed; }, GLASS, GLASS_HI, TEXT, 38, 15, "Previous month");
    auto* save = new RButton(&page, "\u2713  Save alarm");
    auto* bar = new ChipBar(&page, GLASS, {"Once", "Daily", "Weekly"}, Json("Daily"), {}, TEAL, 2);
    for (QWidget* w : {static_cast<QWidget*>(icon), static_cast<QWidget*>(save), static_cast<QWidget*>(bar)})
        lay->addWidget(w);

    QAccessibleInterface* s = QAccessible::queryAccessibleInterface(sw);
    EXPECT_EQ(s->role(), QAccessible::CheckBox);
    EXPECT_EQ(s->text(QAccessible::Name), "Force maximum volume");
    EXPECT_FALSE(s->state().checked);
    sw->set(true);
    EXPECT_TRUE(s->state().checked);
    EXPECT_TRUE(flips.empty()); // set() tells no one
    // The switch stands at true after set(), so the toggle turns it to false. An action by a
    // screen reader counts as the user's and runs the callback, which set() does not.
    s->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(flips, std::vector<bool>{false});
    EXPECT_FALSE(sw->get());

    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(icon);
    EXPECT_EQ(i->role(), QAccessible::Button);
    EXPECT_EQ(i->text(QAccessible::Name), "Previous month");
    icon->click(); // what the press action ends in
    EXPECT_EQ(pressed, 1);
    // The check mark and the spaces before the text are left out of the spoken name.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(save)->text(QAccessible::Name), "Save alarm");

    // One radio button per chip, the chosen one checked, across the bar's rows.
    auto checked = [&] {
        std::vector<bool> out;
        for (Chip* c : bar->chips) {
            EXPECT_EQ(QAccessible::queryAccessibleInterface(c)->role(), QAccessible::RadioButton);
            out.push_back(QAccessible::queryAccessibleInterface(c)->state().checked);
        }
        return out;
    };
    EXPECT_EQ(checked(), (std::vector<bool>{false, true, false}));
    // With two chips to a row, "Weekly" stands alone in the second. Choosing it must uncheck
    // "Daily" in the first, so the chips act as one group although their parent widgets differ.
    QAccessible::queryAccessibleInterface(bar->chips[2])
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(bar->value, Json("Weekly"));
    EXPECT_EQ(checked(), (std::vector<bool>{false, false, true}));
    // A value that matches no chip: none may then count as checked, not even the last one chosen.
    bar->value = Json("Never");
    for (Chip* c : bar->chips)
        c->paint_state(false);
    EXPECT_EQ(checked(), (std::vector<bool>{false, false, false}));
}

TEST(Forms, TabLeavesTheMultiLineBoxAndCtrlTabTypesATab) {
    QWidget window;
    auto* lay = new QVBoxLayout(&window);
    auto* text = new GlassText(&window);
    auto* after = field(&window, "x");
    lay->addWidget(text);
    lay->addWidget(after);
    window.show();
    window.activateWindow();
    // Keyboard focus needs an active window, so the test stops here if the system does not grant
    // one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    text->setFocus();
    QTest::keyClicks(text, "ab");
    QTest::keyClick(text, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(text->toPlainText(), "ab\t");
    QTest::keyClick(text, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    // The plain Tab that moved the focus must not have typed a second tab on its way out.
    EXPECT_EQ(text->toPlainText(), "ab\t");
}

TEST(TimeWheel, WheelDirectionClampAndNoPageScroll) {
    ScrollArea area;
    area.resize(400, 300);
    auto* lay = new QVBoxLayout(area.body);
    int changes = 0;
    auto* w = new TimeWheel(area.body, GLASS, 0, 0, [&] { ++changes; });
    lay->addWidget(w);
    auto* tall = new QWidget(area.body);
    tall->setFixedHeight(2000);
    lay->addWidget(tall);
    area.show();
    QApplication::processEvents();
    // The layout chose a width of its own; 400 makes the x positions below fall into the intended
    // columns, at 32, 50 and 69 percent of the width.
    w->resize(400, w->height());
    const int minute_x = 200, ampm_x = static_cast<int>(400 * 0.69);
    // The minute goes from 00 back to 59 and then forward to 00, so it wraps in both directions,
    // while the AM/PM column stops at its ends.
    send_wheel(w, QPoint(minute_x, 100), 120); // away from the user: previous value
    EXPECT_EQ(w->shown(1), "59");
    send_wheel(w, QPoint(minute_x, 100), -120);
    EXPECT_EQ(w->shown(1), "00");
    send_wheel(w, QPoint(ampm_x, 100), 120); // AM cannot go back, still a change
    EXPECT_EQ(w->shown(2), "AM");
    EXPECT_EQ(changes, 3);
    // The wheel sits inside a scroll area with plenty of content below, so an event it did not
    // keep for itself would have moved the page.
    EXPECT_EQ(area.offset(), 0); // the page did not scroll
    // Hour wraps 12 -> 1 without touching AM/PM.
    send_wheel(w, QPoint(static_cast<int>(400 * 0.32), 100), -120);
    EXPECT_EQ(w->shown(0), "1");
    EXPECT_EQ(w->shown(2), "AM");
}

TEST(TimeWheel, ColumnsAndClicks) {
    TimeWheel w(nullptr, GLASS, 10, 30);
    // At a width of 1000 the columns centre on 320, 500 and 690, and a point belongs to the
    // nearest one. The borders lie halfway between them, at 410 and 595.
    w.resize(1000, w.height());
    EXPECT_EQ(w._col_at(0), 0);
    EXPECT_EQ(w._col_at(409), 0);
    EXPECT_EQ(w._col_at(411), 1);
    EXPECT_EQ(w._col_at(594), 1);
    EXPECT_EQ(w._col_at(596), 2);
    EXPECT_EQ(w._col_at(410), 0); // a tie goes left
    const int rh = w.row_h;
    const int cy = w.height() / 2;
    struct Case {
        double rows;
        const char* minute;
    };
    // Halves to the even neighbour: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2.
    const Case cases[] = {{0.5, "30"}, {1.5, "32"}, {2.5, "34"}, {-1.0, "33"}};
    for (const auto& c : cases) {
        QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(500, cy + static_cast<int>(c.rows * rh)));
        EXPECT_EQ(w.shown(1), c.minute) << c.rows;
    }
}

TEST(TimeWheel, NarrowCanvasDrawsNothing) {
    Page page(GLASS);
    auto* w = new TimeWheel(&page, GLASS, 10, 30);
    // Nine pixels leave no room for the columns; the wheel must leave the page's colour untouched
    // instead of drawing scraps.
    w->setGeometry(0, 0, 9, w->height());
    page.show();
    const QImage img = grab(&page).copy(w->geometry());
    for (int y = 0; y < img.height(); y += 7)
        for (int x = 0; x < img.width(); ++x)
            ASSERT_EQ(QColor(img.pixel(x, y)), QColor(GLASS));
}

// ------------------------------------------------------------------ ScrollArea and forms

TEST(ScrollArea, WheelScrollsWholeUnitsOfATenth) {
    ScrollArea area;
    area.resize(300, 200);
    auto* lay = new QVBoxLayout(area.body);
    auto* tall = new QWidget(area.body);
    tall->setFixedHeight(1000);
    lay->addWidget(tall);
    area.show();
    QApplication::processEvents();
    // One notch moves a tenth of the visible height, rounded down, so the expected offsets are
    // multiples of this.
    const int unit = area.canvas->height() / 10;
    area.wheel(-240); // two notches toward the user: down two units
    EXPECT_EQ(area.offset(), 2 * unit);
    // 60 is half of the 120 that make a notch. It is dropped and not saved up, since the 240 that
    // follows moves exactly two units.
    area.wheel(60); // half a notch: nothing
    EXPECT_EQ(area.offset(), 2 * unit);
    area.wheel(240); // two units up
    EXPECT_EQ(area.offset(), 0);
    area.wheel(-120);
    EXPECT_EQ(area.offset(), unit);
    // Scrolling moves the body up inside the canvas, so its y is the offset with the sign turned.
    EXPECT_EQ(area.body->y(), -unit);
    EXPECT_EQ(area.body->width(), area.canvas->width());
    // Scrolling never goes past the content.
    for (int i = 0; i < 100; ++i)
        area.wheel(-120);
    // The furthest offset puts the body's bottom edge on the canvas's bottom edge, however many
    // more notches follow.
    EXPECT_EQ(area.offset(), area.body->height() - area.canvas->height());
}

TEST(ScrollArea, ShortContentDoesNotMove) {
    ScrollArea area;
    area.resize(300, 200);
    auto* lay = new QVBoxLayout(area.body);
    lay->addWidget(label(area.body, "short"));
    area.show();
    QApplication::processEvents();
    area.wheel(-120);
    EXPECT_EQ(area.offset(), 0);
    // A range of zero leaves the bar nowhere to go, so the wheel cannot move content that already
    // fits.
    EXPECT_EQ(area.bar->maximum(), 0);
    EXPECT_LT(area.body->height(), area.canvas->height());
}

TEST(Forms, LabelFieldRow) {
    QWidget parent;
    auto* plain = label(&parent, "Hello");
    EXPECT_FALSE(plain->font().bold());
    EXPECT_EQ(plain->font().pointSize(), 10);
    // Plain text, so an alarm title that contains markup is shown as typed and not interpreted.
    EXPECT_EQ(plain->textFormat(), Qt::PlainText);
    EXPECT_TRUE(label(&parent, "Bold", 12, TEXT, GLASS, FS, true)->font().bold());

    // The layout has to exist before the rows are made, because row() adds each new row to its
    // parent's layout itself.
    auto* lay = new QVBoxLayout(&parent);
    auto [r1, right1] = row(&parent, "Title");
    // An empty subtitle counts as none and must not leave a blank second label behind.
    auto [r2, right2] = row(&parent, "Title", "");
    auto [r3, right3] = row(&parent, "Title", "Subtitle");
    EXPECT_EQ(lay->count(), 3); // placed
    auto labels = [](QWidget* r) { return r->findChildren<QLabel*>().size(); };
    EXPECT_EQ(labels(r1), 1u);
    EXPECT_EQ(labels(r2), 1u);
    EXPECT_EQ(labels(r3), 2u);
    EXPECT_NE(right1, nullptr);

    auto* f = field(&parent, "abc");
    EXPECT_EQ(f->text(), "abc");
    EXPECT_EQ(f->font().pointSize(), 11);
}

TEST(Forms, FieldCursorIsTealAndOutlineFollowsFocus) {
    QWidget window;
    auto* lay = new QVBoxLayout(&window);
    // The cast is unchecked: it relies on field() creating a GlassField, and cursor_on() below is
    // reached through it.
    auto* f = static_cast<GlassField*>(field(&window, "abc"));
    auto* other = field(&window, "x");
    lay->addWidget(f);
    lay->addWidget(other);
    window.show();
    window.activateWindow();
    auto count = [](const QImage& img, QColor c) {
        int n = 0;
        // Counts exact matches only; pixels blended at an edge have another colour and are not
        // included.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += QColor(img.pixel(x, y)) == c;
        return n;
    };
    // Focus goes to the other field first, so the first image shows this one with no cursor and
    // its quiet outline.
    other->setFocus();
    QApplication::processEvents();
    QImage unfocused = grab(f);
    EXPECT_EQ(count(unfocused, QColor(TEAL)), 0);
    EXPECT_GT(count(unfocused, QColor(BORDER)), 0);
    f->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(f->hasFocus());
    // The cursor blinks, so the image counts only if it is taken during the visible phase.
    ASSERT_TRUE(f->cursor_on());
    QImage focused = grab(f);
    EXPECT_GT(count(focused, QColor(TEAL)), 5);
    EXPECT_GT(count(focused, QColor(BORDER_HI)), 0);
}

TEST(Forms, MultiLineBoxCursorIsTealNotTheTextColour) {
    QWidget window;
    auto* lay = new QVBoxLayout(&window);
    auto* box = new GlassText(&window);
    // Text and cursor need different colours here: a cursor drawn in the text colour would add no
    // teal pixels and fail the last check.
    box->setStyleSheet(QString("QPlainTextEdit { background: %1; color: %2; }").arg(GLASS_HI, TEXT));
    box->setPlainText("two\nlines");
    auto* other = field(&window, "x");
    lay->addWidget(box);
    lay->addWidget(other);
    window.show();
    window.activateWindow();
    auto teal = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += QColor(img.pixel(x, y)) == QColor(TEAL);
        return n;
    };
    other->setFocus();
    QApplication::processEvents();
    // The box without focus must hold no teal at all, so whatever is counted after it gains focus
    // can only come from the cursor.
    EXPECT_EQ(teal(box->grab().toImage()), 0);
    box->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(box->hasFocus() && box->cursor_on());
    // Qt's own cursor would be drawn in the text colour; ours is a TEAL line.
    EXPECT_GT(teal(box->grab().toImage()), 5);
}

} // namespace
} // namespace tw
