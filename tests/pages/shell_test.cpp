/*
 * Starts a whole App on a fixed clock, 09:05:00 on 5 March 2026, and checks its main window:
 * header, tab bar, status line, backdrop and wheel scrolling. Records and settings go into the
 * store before start(), and the tests then read the widgets' own state or send them events.
 * Resizes and paints are counted through the App and the global BACKDROP, so those tests first
 * wait until the repaint of the first show is over.
 */
#include "controls/scroll_area.h"
#include "look/backdrop.h"
#include "pages/shell.h"
#include "support/app_fixture.h"

#include <QTest>

namespace tw {
namespace {

using Shell = test::AppFixture;

TEST_F(Shell, HeaderClocksAtTheWorkedExample) {
    start();
    Header* h = app->shell()->header();
    ASSERT_EQ(h->width(), 1160);
    // The second clock is the first one moved 201 px to the right: 754 + 201 = 955, 824 + 201 =
    // 1025, 893 + 201 = 1094. The last box ends at 1094 + 36 = 1130. These positions belong to the
    // width of 1160, hence the ASSERT before them.
    const std::map<std::string, QRectF> want{
        {"h12", {754, 24, 64, 74}}, {"m12", {824, 24, 64, 74}},  {"s12", {893, 64, 36, 34}},
        {"h24", {955, 24, 64, 74}}, {"m24", {1025, 24, 64, 74}}, {"s24", {1094, 64, 36, 34}},
    };
    EXPECT_EQ(h->boxes, want);
    EXPECT_EQ(h->items["cap12"].at.y(), 109);
    // The clocks read the App's clock: 09:05:00, a Thursday.
    EXPECT_EQ(h->items["h12"].text, "09");
    EXPECT_EQ(h->items["ampm"].text, "AM");
    EXPECT_EQ(h->items["h24"].text, "09");
    EXPECT_EQ(h->items["s24"].text, "00");
    EXPECT_EQ(h->items["date"].text, "Thursday, 05 March 2026");
    app->_clock();
    EXPECT_EQ(h->items["next"].text, "no upcoming alarm");
    // An empty next text leaves the line as it was.
    h->tick();
    EXPECT_EQ(h->items["next"].text, "no upcoming alarm");
}

// The window icon waits for the first paint; a window never shown gets it anyway.
TEST_F(Shell, WindowIconComesWithTheFirstPaintOrSoonAfterStart) {
    for (bool show : {true, false}) {
        start(show);
        EXPECT_TRUE(wait_until([&] { return !root->windowIcon().isNull(); }, 5000)) << show;
        // Drops the App and its window, so the icon seen in the second round cannot be left over
        // from the first.
        app.reset();
        root.reset();
    }
}

TEST_F(Shell, GreetingUsesTheDisplayNameInCapitals) {
    store.settings()["name_mode"] = "custom";
    store.settings()["user"] = "Ann";
    start();
    EXPECT_EQ(app->shell()->header()->items["greeting"].text, "HELLO, ANN");
}

TEST_F(Shell, NarrowHeaderDrawsNothingAndTickBeforePaintIsHarmless) {
    start(false);
    Header* h = app->shell()->header();
    // Without a paint there are no items, and a tick must not create one.
    EXPECT_TRUE(h->items.empty());
    h->tick("next");
    EXPECT_TRUE(h->items.empty());
    h->last_width = 9;
    h->paint();
    EXPECT_TRUE(h->items.empty());
}

TEST_F(Shell, StatusLineHasTheTwelveHourTimeWithLeadingZero) {
    start();
    app->set_status("Settings saved");
    EXPECT_EQ(app->status_line(), "09:05 AM  \u2022  Settings saved");
    EXPECT_EQ(app->shell()->status_text(), app->status_line());
    // 21:40 becomes 21 - 12 = 9, padded to "09". The status is set again after the clock moves, so
    // the line is built with the new time.
    clock.set(*parse_iso("2026-03-05T21:40:00"));
    app->set_status("x");
    EXPECT_EQ(app->shell()->status_text(), "09:40 PM  \u2022  x");
}

TEST_F(Shell, TabHitTestCoversBothBorders) {
    start();
    TabBar* tabs = app->shell()->tabs();
    const int w = tabs->width();
    ASSERT_GT(w, 100);
    EXPECT_STREQ(tabs->hit(0), "alarms");
    EXPECT_STREQ(tabs->hit(w), "settings");
    EXPECT_STREQ(tabs->hit(w * 0.5), "notes");
    // A position left of the bar counts as the first tab.
    EXPECT_STREQ(tabs->hit(-3), "alarms");
    // With no tabs and no width there is no name to give, so hit() returns null.
    TabBar bare(nullptr, {});
    bare.resize(0, 10);
    EXPECT_EQ(bare.hit(0), nullptr);

    // The bar has five equal tabs, so w / 5 + 2 lies just inside the second.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(w / 5 + 2, 10));
    EXPECT_EQ(app->page_on_screen(), "calendar");
    EXPECT_EQ(tabs->active, "calendar");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(1, 10));
    EXPECT_EQ(app->page_on_screen(), "alarms");
}

TEST_F(Shell, TenQuickSizeChangesGiveOneRepaint) {
    start();
    // The first show's own repaint comes first.
    ASSERT_TRUE(wait_until([&] { return !app->resize_pending() && app->backdrop_repaints() > 0; }));
    const long before = app->backdrop_repaints();
    // Each resize of a visible window reaches the filter at once.
    for (int i = 0; i < 10; ++i)
        root->resize(1170 + 10 * i, 810 + i);
    EXPECT_EQ(app->backdrop_repaints(), before);
    EXPECT_TRUE(wait_until([&] { return !app->resize_pending(); }));
    // Leaves time for a surplus repaint to arrive, so the count proves exactly one.
    QTest::qWait(300);
    EXPECT_EQ(app->backdrop_repaints(), before + 1);

    // A move is no size change.
    root->move(root->x() + 20, root->y() + 5);
    QApplication::processEvents();
    EXPECT_FALSE(app->resize_pending());
    QTest::qWait(300);
    EXPECT_EQ(app->backdrop_repaints(), before + 1);
}

TEST_F(Shell, ADragPaintsTheHeldBackdropAndRendersOnceAtTheEnd) {
    start();
    ASSERT_TRUE(wait_until([&] { return !app->resize_pending(); }));
    root->repaint();
    const long before = BACKDROP.renders;
    ASSERT_GT(before, 0);
    // A drag: every intermediate size is painted at once.
    for (int i = 1; i <= 10; ++i) {
        root->resize(1160 + 7 * i, 810 + 3 * i);
        // repaint() paints at once, where update() would merge the ten sizes into fewer paints.
        root->repaint();
    }
    EXPECT_EQ(BACKDROP.renders, before);
    EXPECT_TRUE(wait_until([&] { return BACKDROP.renders > before; }));
    QTest::qWait(300);
    EXPECT_EQ(BACKDROP.renders, before + 1);
    // The last step of the drag: 1160 + 7 * 10 = 1230 and 810 + 3 * 10 = 840.
    EXPECT_EQ(BACKDROP.size, QSize(1230, 840));
    EXPECT_FALSE(BACKDROP.hold);
}

TEST_F(Shell, WheelOverTheHeaderScrollsThePage) {
    // Enough alarms to make the page scroll, dated a day after the clock so that none is due at
    // start.
    for (int i = 0; i < 30; ++i) {
        std::string id = "w" + std::to_string(i);
        store.alarms().push_back(alarm_at(id.c_str(), "2026-03-06", "10:00"));
    }
    start();
    ASSERT_TRUE(app->shell()->scroll());
    EXPECT_EQ(app->shell()->scroll()->offset(), 0);
    QWheelEvent e(QPointF(10, 10), QPointF(10, 10), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(app->shell()->header(), &e);
    EXPECT_GT(app->shell()->scroll()->offset(), 0);
}

} // namespace
} // namespace tw
