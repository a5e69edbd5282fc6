/*
 * Checks the line that announces the next alarm: which alarm is chosen, how its title is cut and
 * how the wait is written.
 */
#include "app/next_alarm.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

Json alarm(const char* title, const char* date, const char* time) {
    return {{"title", title}, {"date", date}, {"time", time}, {"enabled", true}};
}

TEST(NextAlarm, LineTable) {
    auto now = *parse_iso("2026-03-05T09:00:00");
    std::string fifty(50, 'x');
    Json long_title = alarm(fifty.c_str(), "2026-03-05", "09:30");
    // Both ring at 10:00; on a tie the one earlier in the array wins, so the case lists second
    // first.
    Json first = alarm("first", "2026-03-05", "10:00"), second = alarm("second", "2026-03-05", "10:00");
    Json snoozed = alarm("snoozed", "2026-03-09", "10:00");
    // The snooze time replaces the date four days later, so this alarm comes before a 10:00 one.
    snoozed["snooze_until"] = "2026-03-05T09:02:00";
    Json no_enabled = alarm("no enabled", "2026-03-05", "09:01");
    // A record without the key does not count as enabled.
    no_enabled.erase("enabled");
    // An alarm due exactly now is no longer upcoming.
    Json due_now = alarm("due now", "2026-03-05", "09:00");
    // 38 two-byte characters and then ZZ: the cut counts characters, not bytes.
    Json accents =
        alarm("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
              "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
              "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9ZZ",
              "2026-03-05", "09:10");
    const std::pair<Json, std::string> cases[] = {
        {Json::array(), "no upcoming alarm"},
        {Json::array({due_now, no_enabled}), "no upcoming alarm"},
        {Json::array({long_title}), "next  \u2022  " + std::string(38, 'x') + "  \u2022  in 30m 0s"},
        {Json::array({second, first}), "next  \u2022  second  \u2022  in 1h 0m"},
        {Json::array({first, snoozed}), "next  \u2022  snoozed  \u2022  in 2m 0s"},
        {Json::array({accents}),
         "next  \u2022  " + first_chars(accents["title"], 38) + "  \u2022  in 10m 0s"},
    };
    for (const auto& [alarms, want] : cases)
        EXPECT_EQ(next_alarm_line(alarms, now), want) << alarms.dump();
    EXPECT_EQ(first_chars("\u00e9\u00e9abc", 3), "\u00e9\u00e9a");
}

} // namespace
} // namespace tw
