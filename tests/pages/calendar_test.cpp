// The Calendar page: the month grid, day cells with their dots, and navigation.
#include "controls/buttons.h"
#include "look/colour.h"
#include "pages/calendar.h"
#include "support/app_fixture.h"

#include <QLabel>
#include <QTest>

// GoogleTest finds PrintTo by argument-dependent lookup, so it must live in QString's own
// namespace. These macros open that namespace if Qt was built with one and expand to nothing
// otherwise. Failures then show readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tw {
namespace {

using namespace std::chrono;

TEST(MonthGrid, WholeWeeksFromSundayToSaturday) {
    struct Case {
        // The row counts follow from the padding: August 2026 has 6 days of July before it and 5
        // of September after it, so 6 + 31 + 5 = 42 days in 6 rows.
        year_month_day month;
        size_t rows;
        year_month_day first, last;
    } cases[] = {
        {2026y / February / 1, 4, 2026y / February / 1, 2026y / February / 28}, // Sunday 1st, 28 days
        {2026y / August / 1, 6, 2026y / July / 26, 2026y / September / 5},      // Saturday 1st, 31 days
        {2026y / March / 1, 5, 2026y / March / 1, 2026y / April / 4},
        {2024y / February / 1, 5, 2024y / January / 28, 2024y / March / 2}, // leap year
    };
    for (const auto& c : cases) {
        auto days = month_grid(c.month);
        EXPECT_EQ(days.size(), c.rows * 7) << static_cast<unsigned>(c.month.month());
        EXPECT_EQ(days.front(), c.first);
        EXPECT_EQ(days.back(), c.last);
        // local_days gives the weekday of the calendar date itself, with no time zone involved.
        EXPECT_EQ(weekday{local_days{days.front()}}, Sunday);
    }
}

class CalendarPage : public test::AppFixture {
protected:
    void TearDown() override {
        QTest::qWait(60); // the page area's delayed backdrop paint needs the window
        AppFixture::TearDown();
    }
    // Looks the cell up afresh on each call. A redraw may replace the cells, so tests fetch them
    // again after a click or a pick instead of keeping the pointer.
    DayCell* cell(year_month_day d) {
        for (DayCell* c : visible<DayCell>())
            if (c->day == d)
                return c;
        return nullptr;
    }
    void click(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
        // Lets the redraw caused by the click happen before the caller looks at the page; the
        // clicked widget may be gone by then.
        QApplication::processEvents();
    }
};

TEST_F(CalendarPage, ClickOnANeighbouringMonthSwitchesTheGrid) {
    start();
    app->show("calendar");
    QApplication::processEvents();
    EXPECT_EQ(visible<DayCell>().size(), 35u); // March 2026
    // The March grid ends on 4 April, so this day can be clicked without leaving the month first.
    DayCell* april = cell(2026y / April / 2);
    ASSERT_TRUE(april);
    click(april);
    EXPECT_EQ(app->calendar().picked_day(), 2026y / April / 2);
    EXPECT_EQ(app->calendar().shown_month(), 2026y / April / 1);
    EXPECT_EQ(visible<QLabel>("cal_month")[0]->text(), "April 2026");
    ASSERT_TRUE(cell(2026y / April / 2));
    EXPECT_EQ(cell(2026y / April / 2)->fill, TEAL);
}

TEST_F(CalendarPage, MonthStepsWrapTheYear) {
    start();
    // The steps go March to January 2026, back to December 2025, forward to January 2026 and then
    // twelve months on to January 2027. They move the shown month while the picked day stays put.
    app->calendar()._month_step(-2); // March 2026 to January
    app->calendar()._month_step(-1);
    EXPECT_EQ(app->calendar().shown_month(), 2025y / December / 1);
    app->calendar()._month_step(1);
    app->calendar()._month_step(12);
    EXPECT_EQ(app->calendar().shown_month(), 2027y / January / 1);
    EXPECT_EQ(app->calendar().picked_day(), 2026y / March / 5); // unchanged
    app->calendar()._month_today();
    EXPECT_EQ(app->calendar().shown_month(), 2026y / March / 1);
}

TEST_F(CalendarPage, ADayPickedAYearFromTheMonthShownSwitchesTheGrid) {
    // Page Down twelve times shows March 2027; an arrow then picks a day beside the
    // picked one, in March 2026: the grid must follow it, not stay on the same month name.
    start();
    app->calendar()._month_step(12);
    ASSERT_EQ(app->calendar().shown_month(), 2027y / March / 1);
    app->calendar().pick_day(2026y / March / 6);
    EXPECT_EQ(app->calendar().shown_month(), 2026y / March / 1);
}

TEST_F(CalendarPage, DotsForTheFirstThreeAlarms) {
    // Out of order on purpose: sorted by time, the first three are 07:00, 08:00 and 12:00, which
    // are entries 1, 3 and 2. Dots in stored order would give other colours.
    const char* times[] = {"18:00", "07:00", "12:00", "08:00", "20:00"};
    for (int i = 0; i < 5; ++i) {
        Json a = alarm_at(("d" + std::to_string(i)).c_str(), "2026-03-10", times[i]);
        a["priority"] = i == 1 ? "Critical" : "Normal";
        if (i == 3)
            a["enabled"] = false;
        store.alarms().push_back(a);
    }
    start();
    app->show("calendar");
    QApplication::processEvents();
    DayCell* c = cell(2026y / March / 10);
    ASSERT_TRUE(c);
    // 07:00 Critical, 08:00 paused, 12:00 Normal
    EXPECT_EQ(c->dots, (std::vector<std::string>{RED, "#4c5c64", BLUE}));
    EXPECT_EQ(c->fill, GLASS);
    click(c);
    c = cell(2026y / March / 10);
    // On the selected day's teal fill the dots and the number share one dark colour, so priority
    // and pause no longer show in them.
    EXPECT_EQ(c->dots, (std::vector<std::string>(3, "#07181b")));
    EXPECT_EQ(c->ink, "#07181b");
    // The selected day's list shows all five, earliest first, with Open buttons.
    int opens = 0;
    for (RButton* b : visible<RButton>())
        opens += b->text == "Open";
    EXPECT_EQ(opens, 5);
}

TEST_F(CalendarPage, CellLooksByCase) {
    start();
    app->show("calendar");
    QApplication::processEvents();
    EXPECT_EQ(cell(2026y / March / 5)->fill, TEAL); // today and selected: selected wins
    // Picking another day takes the selection off 5 March, which uncovers the look of today on its
    // own.
    app->calendar().pick_day(2026y / March / 20);
    QApplication::processEvents();
    EXPECT_EQ(cell(2026y / March / 5)->fill, GLASS_HI);
    EXPECT_EQ(cell(2026y / March / 5)->ink, TEAL);
    EXPECT_EQ(cell(2026y / March / 6)->ink, TEXT_DIM);
    EXPECT_EQ(cell(2026y / April / 1)->ink, "#4c5c64");
    // Paints the highlighted look directly instead of moving the mouse; the fill becomes a shade
    // of GLASS_HI although this cell is neither today nor selected.
    cell(2026y / March / 6)->_paint(true);
    EXPECT_EQ(cell(2026y / March / 6)->fill, shade(GLASS_HI, 1.3));
}

TEST_F(CalendarPage, EmptyDayOffersTheAddButtonWhichPrefillsTheDate) {
    start();
    // Picked before the page is shown, so the choice has to be kept by the calendar and used when
    // the page is built.
    app->calendar().pick_day(2026y / March / 20);
    QApplication::processEvents();
    app->show("calendar");
    QApplication::processEvents();
    bool empty_text = false;
    for (QLabel* l : visible<QLabel>())
        empty_text = empty_text || l->text() == "No alarms on this day.";
    EXPECT_TRUE(empty_text);
    RButton* add = nullptr;
    for (RButton* b : visible<RButton>())
        if (b->text == "\uFF0B  Add alarm on this day")
            add = b;
    // Stops here if no button carries the text, because click() reads the widget's size.
    ASSERT_TRUE(add);
    click(add);
    ASSERT_TRUE(app->editor().current_form());
    EXPECT_EQ(app->page_on_screen(), "form");
    // The date comes from the picked day, 20 March, not from today, 5 March. The form is also not
    // marked as editing, so it stands for a new alarm.
    EXPECT_EQ(app->editor().current_form()->date, year_month_day{2026y / March / 20});
    EXPECT_FALSE(app->editor().current_form()->editing);
}

} // namespace
} // namespace tw
