// One day of the Calendar page's month grid, drawn with up to three alarm dots.
#pragma once

#include "model/records.h"
#include "model/time.h"
#include "pages/page.h"

#include <QWidget>
#include <chrono>
#include <string>
#include <vector>

namespace tw {

class CalendarPage;

class DayCell : public QWidget {
    Q_OBJECT
public:
    // day_alarms: the day's alarms in order, as alarms_on gives them.
    DayCell(QWidget* parent, std::chrono::year_month_day day, CalendarPage& app,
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

private:
    CalendarPage& app_;
    // The first three alarms' looks, kept from the build: a hover repaints
    // without looking through every alarm again.
    struct Mark {
        bool enabled;
        std::string colour;
    };
    std::vector<Mark> marks_;
};

// The days the grid shows for the month of first: whole weeks, Sunday first.
std::vector<std::chrono::year_month_day> month_grid(std::chrono::year_month_day first);

// The month grid with the picked day's alarms below it.
class CalendarPage : public Page {
public:
    // Opens on today, in today's month.
    explicit CalendarPage(Host& host);

    LocalDateTime cal_month; // the first of the month shown
    LocalDateTime cal_day;   // the picked day
    void _page_calendar();
    QWidget* _mini_row(QWidget* parent, const Json& alarm);
    void _month_step(int delta);
    void _month_today();
    void pick_day(std::chrono::year_month_day day);
};

} // namespace tw
