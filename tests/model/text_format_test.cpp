/*
 * Checks that the formatter writes English day and month names and AM/PM while a German locale is
 * requested, through explicit patterns and through the fixed-layout helpers.
 */
#include "model/text_format.h"

#include <clocale>
#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(TextFormat, EnglishNamesAndAmPmWhateverTheLocale) {
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // may not exist; the formatter must not care either way
    // Hour 0 must read 12 AM and hour 12 must read 12 PM.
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
    // Unlike %I, clock_text drops the hour's leading zero.
    EXPECT_EQ(clock_text(make_dt(2026, 1, 5, 9, 5)), "9:05 AM");
    EXPECT_EQ(clock_text(make_dt(2026, 1, 5, 22, 5)), "10:05 PM");
    EXPECT_EQ(long_date(make_dt(2026, 1, 5)), "Monday, 05 January 2026");
    // The locale is process-wide, so later tests must not inherit the German one.
    std::setlocale(LC_ALL, "C");
}

} // namespace
} // namespace tw
