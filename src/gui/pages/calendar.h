// One day of the Calendar page's month grid, drawn with up to three alarm dots.
#pragma once

#include "controls/focus.h"
#include "model/records.h"
#include "model/time.h"
#include "pages/page.h"

#include <QAbstractButton>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace tw {

class Card;
class CalendarPage;

// A button to screen readers, named by its date and its number of alarms. The
// picked day is the grid's one Tab stop; the arrows move the pick a day or a week.
class DayCell : public QAbstractButton {
    Q_OBJECT
public:
    // day_alarms: the day's alarms in order, as alarms_on gives them.
    DayCell(QWidget* parent, std::chrono::year_month_day day, CalendarPage& page,
            const std::vector<Json*>& day_alarms);
    void _paint(bool hover);

    std::chrono::year_month_day day;
    bool hover = false;
    // What the last paint chose, for tests: fill, text colour, dot colours.
    std::string fill, ink;
    std::vector<std::string> dots;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override {}
    void mouseMoveEvent(QMouseEvent*) override {}
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override { QWidget::keyReleaseEvent(e); }

private:
    CalendarPage& page_;
    FocusMark* mark_ = nullptr;
    // The first three alarms' looks and the day's count, kept from the build: a
    // hover repaints without looking through every alarm again.
    struct Mark {
        bool enabled;
        std::string colour;
    };
    std::vector<Mark> marks_;
    size_t alarm_count_ = 0;
};

// The days the grid shows for the month of first: whole weeks, Sunday first.
std::vector<std::chrono::year_month_day> month_grid(std::chrono::year_month_day first);

// The month grid with the picked day's alarms below it.
class CalendarPage : public Page {
public:
    // Opens on today, in today's month.
    explicit CalendarPage(Host& host);

    std::chrono::year_month_day shown_month() const { return cal_month; } // its first day
    std::chrono::year_month_day picked_day() const { return cal_day; }
    void _page_calendar();
    QWidget* _mini_row(QWidget* parent, const Json& alarm);
    void _month_step(int delta);
    void _month_today();
    void pick_day(std::chrono::year_month_day day);

private:
    std::chrono::year_month_day cal_month; // the first of the month shown
    std::chrono::year_month_day cal_day;   // the picked day

    using DayAlarms = std::map<std::chrono::year_month_day, std::vector<Json*>>;
    // Arrows, the month shown and "Today".
    Card* _navigation_card();
    // Weekday heads and a cell for every day of grid_days.
    Card* _grid_card(const std::vector<std::chrono::year_month_day>& grid_days, const DayAlarms& by_day);
    // The picked day's date, its add button and its alarms.
    Card* _selected_day_card(const std::vector<std::chrono::year_month_day>& grid_days,
                             const DayAlarms& by_day);
};

} // namespace tw
