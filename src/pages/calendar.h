// One day of the Calendar page's month grid, drawn with up to three alarm dots.
#pragma once

#include <QWidget>
#include <chrono>
#include <string>
#include <vector>

namespace tw {

class App;

class DayCell : public QWidget {
    Q_OBJECT
public:
    DayCell(QWidget* parent, std::chrono::year_month_day day, App& app);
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
    App& app_;
};

// The days the grid shows for the month of first: whole weeks, Sunday first.
std::vector<std::chrono::year_month_day> month_grid(std::chrono::year_month_day first);

} // namespace tw
