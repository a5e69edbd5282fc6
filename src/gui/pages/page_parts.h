// Small pieces the editor, calendar and notes pages share: date arithmetic on
// calendar days, box layouts without margins, and the content frame's upkeep.
#pragma once

#include "model/time.h"

#include <QBoxLayout>
#include <QString>
#include <QWidget>
#include <chrono>
#include <string>

class QLabel;

namespace tw {

class Host;

namespace parts {

inline std::chrono::year_month_day day_of(LocalDateTime t) {
    return std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(t)};
}
inline LocalDateTime at(std::chrono::year_month_day d, int hour, int minute) {
    return LocalDateTime{std::chrono::local_days{d}} + std::chrono::hours{hour} +
           std::chrono::minutes{minute};
}
inline std::chrono::year_month_day add_days(std::chrono::year_month_day d, int n) {
    return std::chrono::year_month_day{std::chrono::local_days{d} + std::chrono::days{n}};
}
inline QString q(const std::string& s) {
    return QString::fromStdString(s);
}
// The first n characters of s and "..." when s is longer; characters, not UTF-16
// units, so an emoji is never cut in half.
QString cut_chars(const QString& s, qsizetype n);

// A vertical or horizontal box on w with no margins and the given spacing.
QVBoxLayout* vbox(QWidget* w, int spacing = 0);
QHBoxLayout* hbox(QWidget* w, int spacing = 0);
// w's box layout, made vertical when w has none yet.
QBoxLayout* box_of(QWidget* w);
// A plain frame filled with colour bg.
QWidget* frame(QWidget* parent, const std::string& bg);
// Puts w at the bottom of the content frame.
void add_to_content(Host& host, QWidget* w, int stretch = 0);
// Sizes a label that shows long dates for the widest of them, the text centred,
// so the arrows on either side stay put as the date changes.
void hold_date_width(QLabel* l);

} // namespace parts
} // namespace tw
