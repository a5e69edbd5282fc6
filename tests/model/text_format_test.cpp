/*
 * Pins the exact wording of date and time texts by pairing fixed local times with the strings they
 * must give. The first test runs after asking for a German locale, to show that names and AM/PM
 * stay English; the second covers the line for a ring that comes after its due time.
 */
#include "model/text_format.h"

#include <clocale>
#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(TextFormat, EnglishNamesAndAmPmWhateverTheLocale) {
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // may not exist; the formatter must not care either way
    const std::tuple<LocalDateTime, const char*, const char*> cases[] = {
        {make_dt(2026, 1, 5, 9, 5), "%I:%M %p", "09:05 AM"},
        {make_dt(2026, 1, 5, 0, 0), "%I:%M %p", "12:00 AM"},
        {make_dt(2026, 1, 5, 12, 30), "%I:%M %p", "12:30 PM"},
        {make_dt(2026, 1, 5, 23, 59), "%H:%M %%", "23:59 %"},
        {make_dt(2026, 1, 5, 9, 5), "%A, %d %B %Y", "Monday, 05 January 2026"},
        {make_dt(2026, 12, 13, 9, 5), "%a %d %b", "Sun 13 Dec"},
    };
    for (auto [t, fmt, want] : cases)
        EXPECT_EQ(format_time(t, fmt), want) << fmt;
    EXPECT_EQ(clock_text(make_dt(2026, 1, 5, 9, 5)), "9:05 AM");
    EXPECT_EQ(clock_text(make_dt(2026, 1, 5, 22, 5)), "10:05 PM");
    EXPECT_EQ(long_date(make_dt(2026, 1, 5)), "Monday, 05 January 2026");
    // setlocale changes the whole process, so the C locale is put back for tests that run later.
    std::setlocale(LC_ALL, "C");
}

TEST(TextFormat, LateLineSaysWhenItWasDueAndHowLate) {
    const LocalDateTime due = make_dt(2026, 12, 3, 9, 0);
    // 98 hours are 4 days and 2 hours, hence "4d 2h". The year appears where due and ring time
    // fall in different years: 31 Dec 23:30 to 2 Jan 08:00 is 32 h 30 min, so "1d 8h".
    const std::tuple<LocalDateTime, LocalDateTime, const char*> cases[] = {
        {due, due + std::chrono::seconds(59), ""}, // an ordinary tick
        {due, due + std::chrono::minutes(3), "Due Thu 3 Dec, 9:00 AM \u2014 3m 0s late"},
        {due, due + std::chrono::hours(98), "Due Thu 3 Dec, 9:00 AM \u2014 4d 2h late"},
        {make_dt(2026, 12, 31, 23, 30), make_dt(2027, 1, 2, 8, 0),
         "Due Thu 31 Dec 2026, 11:30 PM \u2014 1d 8h late"},
        {due, due - std::chrono::hours(1), ""}, // the clock went back
    };
    for (auto [d, rang, want] : cases)
        EXPECT_EQ(late_line(d, rang), want);
}

} // namespace
} // namespace tw
