/*
 * Checks the schedule rules on JSON alarm records, with fixed moments instead of the real clock.
 * The tables build a record with alarm(), change single fields and pass it with a moment from at()
 * to is_due or advance. Both work on the same fields: is_due sets last_fired against the alarm's
 * own date and time, while advance moves that date on or finishes the alarm. The later tests cover
 * new records, the day lists, which hold pointers into the caller's array, and the word lookups.
 */
#include "model/rules.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace tw {
namespace {

using namespace std::chrono;

LocalDateTime at(const char* iso) {
    return *parse_iso(iso);
}

// A record that is switched on, not snoozed and never fired. It has no done key, so a test that
// finds done true knows that advance wrote it.
Json alarm(const char* date, const char* time, const char* repeat = "Once") {
    return {{"id", "abc"},          {"date", date},    {"time", time},
            {"repeat", repeat},     {"enabled", true}, {"snooze_until", nullptr},
            {"last_fired", nullptr}};
}

TEST(Rules, AlarmDtReadsLenientFieldsAndRejectsGarbage) {
    EXPECT_EQ(alarm_dt(alarm("2026-03-01", "09:30")), at("2026-03-01T09:30:00"));
    EXPECT_EQ(alarm_dt(alarm("2026-3-1", "9:05")), at("2026-03-01T09:05:00"));
    // Only the first pair is spelled out: it fixes the element type, and the plain braces after it
    // convert to that. The entries cover a day the month lacks, an hour past 23, another date
    // order, missing minutes and added seconds.
    for (auto [d, t] : {std::pair{"2026-02-30", "09:00"},
                        {"2026-03-01", "24:00"},
                        {"01/03/2026", "09:00"},
                        {"2026-03-01", "9"},
                        {"", ""},
                        {"2026-03-01", "09:00:00"}})
        EXPECT_FALSE(alarm_dt(alarm(d, t))) << d << " " << t;
    Json wrong = {{"date", 20260301}, {"time", nullptr}};
    EXPECT_FALSE(alarm_dt(wrong));
}

struct DueCase {
    const char* name;
    Json a;
    const char* ref;
    bool due;
};

TEST(Rules, IsDueTable) {
    auto with = [](Json a, std::initializer_list<std::pair<const char*, Json>> set) {
        for (auto& [k, v] : set)
            a[k] = v;
        return a;
    };
    Json base = alarm("2026-03-01", "09:00");
    // last_fired counts against the alarm's slot, not against the moment asked about: fired at
    // 09:00:00 for a 09:00 slot is not due at 09:00:30, while a firing on 28 February leaves the 1
    // March slot open. A readable snooze_until takes over, so 10:05:00 is due although last_fired
    // is 10:00:00. Other unreadable fields count as absent, but without a readable date and time
    // nothing is due.
    const DueCase cases[] = {
        {"before its minute", base, "2026-03-01T08:59:59", false},
        {"at its minute", base, "2026-03-01T09:00:00", true},
        {"long overdue, never fired", base, "2026-03-09T12:00:00", true},
        {"fired at its time", with(base, {{"last_fired", "2026-03-01T09:00:00"}}), "2026-03-01T09:00:30",
         false},
        {"fired before its time", with(base, {{"last_fired", "2026-02-28T09:00:00"}}), "2026-03-01T09:00:30",
         true},
        {"unreadable last_fired", with(base, {{"last_fired", "yesterday"}}), "2026-03-01T09:00:30", true},
        {"paused", with(base, {{"enabled", false}}), "2026-03-01T09:00:30", false},
        {"enabled missing",
         [&] {
             Json a = base;
             a.erase("enabled");
             return a;
         }(),
         "2026-03-01T09:00:30", true},
        {"enabled of wrong type", with(base, {{"enabled", "no"}}), "2026-03-01T09:00:30", true},
        {"snoozed, not yet",
         with(base, {{"snooze_until", "2026-03-01T10:05:00"}, {"last_fired", "2026-03-01T10:00:00"}}),
         "2026-03-01T10:04:59", false},
        {"snoozed, reached",
         with(base, {{"snooze_until", "2026-03-01T10:05:00"}, {"last_fired", "2026-03-01T10:00:00"}}),
         "2026-03-01T10:05:00", true},
        {"unreadable snooze falls back", with(base, {{"snooze_until", "soon"}}), "2026-03-01T09:00:00", true},
        {"unreadable date", alarm("someday", "09:00"), "2030-01-01T00:00:00", false},
        {"not an object", Json(42), "2030-01-01T00:00:00", false},
        {"null id and numbers everywhere",
         Json{{"id", nullptr}, {"date", 5}, {"time", 6}, {"enabled", 1}, {"snooze_until", 7}},
         "2030-01-01T00:00:00", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_due(c.a, at(c.ref)), c.due) << c.name;
}

struct AdvanceCase {
    const char* name;
    const char* date;
    const char* time;
    const char* repeat;
    const char* current;
    const char* want_date; // nullptr: finished
    const char* want_time;
};

TEST(Rules, AdvanceTable) {
    // advance steps on from a stored slot that is behind the current moment. Daily from 2 March at
    // 18:00, seen on 5 March at 07:02, passes 3 and 4 March and stops on the 5th; with 06:00 that
    // day is already past, so the 6th comes out. Monthly counts from the starting day: 31 January
    // goes over 28 February, 31 March and 30 April to 31 May. The 4000 steps are 3653 days to 1
    // January 2010 and 347 more to 14 December.
    const AdvanceCase cases[] = {
        {"once finishes in place", "2026-03-05", "07:00", "Once", "2026-03-05T07:02:00", nullptr, "07:00"},
        {"daily next day", "2026-03-05", "07:00", "Daily", "2026-03-05T07:02:00", "2026-03-06", "07:00"},
        {"daily three days overdue, later today", "2026-03-02", "18:00", "Daily", "2026-03-05T07:02:00",
         "2026-03-05", "18:00"},
        {"daily three days overdue, tomorrow", "2026-03-02", "06:00", "Daily", "2026-03-05T07:02:00",
         "2026-03-06", "06:00"},
        // 2026-03-05 is a Thursday.
        {"weekdays thursday to sunday", "2026-03-05", "08:00", "Weekdays", "2026-03-05T08:01:00",
         "2026-03-08", "08:00"},
        {"weekdays sunday to monday", "2026-03-08", "08:00", "Weekdays", "2026-03-08T08:01:00", "2026-03-09",
         "08:00"},
        {"weekdays friday slot moves to sunday", "2026-03-06", "08:00", "Weekdays", "2026-03-06T08:01:00",
         "2026-03-08", "08:00"},
        {"weekly", "2026-03-05", "08:00", "Weekly", "2026-03-05T08:01:00", "2026-03-12", "08:00"},
        {"monthly 31 jan to 28 feb", "2026-01-31", "09:00", "Monthly", "2026-01-31T09:01:00", "2026-02-28",
         "09:00"},
        {"monthly 31 jan to 29 feb in leap year", "2028-01-31", "09:00", "Monthly", "2028-01-31T09:01:00",
         "2028-02-29", "09:00"},
        {"monthly clamped day sticks", "2026-02-28", "09:00", "Monthly", "2026-02-28T09:01:00", "2026-03-28",
         "09:00"},
        {"monthly december to january", "2026-12-31", "09:00", "Monthly", "2026-12-31T09:01:00", "2027-01-31",
         "09:00"},
        {"monthly several months behind keeps anchor", "2026-01-31", "09:00", "Monthly",
         "2026-05-01T00:00:00", "2026-05-31", "09:00"},
        {"unknown rule stays", "2026-03-05", "08:00", "Fortnightly", "2026-03-09T00:00:00", "2026-03-05",
         "08:00"},
        {"future slot is kept", "2026-03-10", "08:00", "Daily", "2026-03-05T00:00:00", "2026-03-10", "08:00"},
        {"bounded at 4000 steps", "2000-01-01", "08:00", "Daily", "2026-03-05T00:00:00", "2010-12-14",
         "08:00"},
    };
    for (const auto& c : cases) {
        Json a = alarm(c.date, c.time, c.repeat);
        // Set in every row, so the null check below shows that the snooze is cleared even when the
        // date does not move.
        a["snooze_until"] = "2026-03-05T07:10:00";
        advance(a, at(c.current));
        EXPECT_TRUE(a["snooze_until"].is_null()) << c.name;
        if (!c.want_date) {
            EXPECT_EQ(a["enabled"], false) << c.name;
            EXPECT_EQ(a["done"], true) << c.name;
            EXPECT_EQ(a["date"], c.date) << c.name;
        } else {
            EXPECT_EQ(a["date"], c.want_date) << c.name;
            EXPECT_EQ(a["enabled"], true) << c.name;
        }
        EXPECT_EQ(a["time"], c.want_time) << c.name;
    }
}

TEST(Rules, UnknownRuleCompletedDoesNotRingAgain) {
    Json a = alarm("2026-03-05", "08:00", "Fortnightly");
    // The unknown rule leaves the date in place and the alarm enabled, so last_fired alone keeps
    // it quiet: 08:00:00 is not before the 08:00 slot, and 08:02 is not due.
    a["last_fired"] = "2026-03-05T08:00:00";
    advance(a, at("2026-03-05T08:01:00"));
    EXPECT_FALSE(is_due(a, at("2026-03-05T08:02:00")));
}

TEST(Rules, UnreadableDateIsFinishedByAdvance) {
    Json a = alarm("garbage", "08:00", "Daily");
    advance(a, at("2026-03-05T08:01:00"));
    EXPECT_EQ(a["enabled"], false);
    EXPECT_EQ(a["done"], true);
}

TEST(Rules, NewAlarmTakesSettingsAndDefaults) {
    Json settings = {{"sound", "Bell"}, {"snooze_minutes", 15}};
    // Ten minutes after 23:55:30 is 00:05:30 on the next day, so the date has to move along with
    // the time; the seconds are dropped.
    Json a = new_alarm(settings, at("2026-03-05T23:55:30"));
    EXPECT_EQ(a["date"], "2026-03-06");
    EXPECT_EQ(a["time"], "00:05");
    EXPECT_EQ(a["sound"], "Bell");
    EXPECT_EQ(a["snooze_min"], 15);
    EXPECT_EQ(a["created"], "2026-03-05T23:55:30");
    std::string id = a["id"];
    EXPECT_EQ(id.size(), 12u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    std::vector<std::string> order;
    for (auto& [k, v] : a.items())
        order.push_back(k);
    EXPECT_EQ(order, (std::vector<std::string>{"id", "title", "category", "details", "location", "date",
                                               "time", "repeat", "priority", "sound", "snooze_on",
                                               "snooze_min", "enabled", "done", "snooze_until", "last_fired",
                                               "note_id", "created", "completed_note"}));
    // Settings of the wrong type count as missing. The third argument replaces the computed start,
    // and its 59 seconds are cut off, not rounded up.
    Json b = new_alarm(Json{{"sound", 3}, {"snooze_minutes", "x"}}, at("2026-03-05T10:00:00"),
                       at("2026-04-01T07:30:59"));
    EXPECT_EQ(b["sound"], "Siren");
    EXPECT_EQ(b["snooze_min"], 5);
    EXPECT_EQ(b["date"], "2026-04-01");
    EXPECT_EQ(b["time"], "07:30");
    EXPECT_NE(b["id"], a["id"]);
}

TEST(Rules, AlarmsOnSortsByTimeAndSkipsUnreadable) {
    Json list =
        Json::array({alarm("2026-03-05", "09:30"), alarm("2026-03-05", "08:00"), alarm("bad", "08:00"),
                     alarm("2026-03-06", "07:00"), alarm("2026-03-05", "08:00")});
    list[1]["id"] = "first8";
    list[4]["id"] = "second8";
    // A switched-off alarm is still listed: it is the third entry expected below.
    list[0]["enabled"] = false;
    auto on = alarms_on(list, year{2026} / 3 / 5);
    ASSERT_EQ(on.size(), 3u);
    EXPECT_EQ((*on[0])["id"], "first8");
    EXPECT_EQ((*on[1])["id"], "second8");
    EXPECT_EQ((*on[2])["time"], "09:30");
}

TEST(Rules, AlarmsByDayGivesEachDayWhatAlarmsOnGives) {
    // Many alarms to a day, equal times among them, unreadable ones, days outside the range.
    Json list = Json::array();
    const char* times[] = {"09:30", "08:00", "23:59", "00:00", "08:00", "bad"};
    for (int i = 0; i < 300; ++i) {
        // The dates run from 20 February to 5 April, past the asked month at both ends. They
        // repeat every 45 alarms, so alarms 4 and 49 both fall on 20 March at 08:00 and test a
        // tie.
        const year_month_day d{local_days{year{2026} / 2 / 20} + days{(i * 7) % 45}};
        char date[32];
        std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(d.year()),
                      static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
        list.push_back(alarm(i % 13 == 0 ? "bad" : date, times[i % 6]));
        list.back()["id"] = std::to_string(i);
    }
    const year_month_day first = year{2026} / 3 / 1, last = year{2026} / 3 / 31;
    // The list must not grow from here on: both functions return pointers into it, which a
    // reallocation would leave dangling.
    auto by_day = alarms_by_day(list, first, last);
    for (local_days d{first}; d <= local_days{last}; d += days{1}) {
        const auto found = by_day.find(year_month_day{d});
        const auto expected = alarms_on(list, year_month_day{d});
        // Comparing pointers proves the same records in the same order, not just equal contents. A
        // day without alarms may be absent from the map and counts as an empty list.
        EXPECT_EQ(found == by_day.end() ? std::vector<Json*>{} : found->second, expected);
    }
    for (const auto& [day, alarms] : by_day)
        EXPECT_TRUE(day >= first && day <= last);
}

TEST(Rules, RangUnansweredTable) {
    Json rang = alarm("2026-03-05", "08:00", "Daily");
    rang["last_fired"] = "2026-03-05T08:00:01";
    EXPECT_TRUE(rang_unanswered(rang));
    Json answered = rang;
    advance(answered, at("2026-03-05T08:01:00"));
    EXPECT_FALSE(rang_unanswered(answered));
    Json snoozed = rang;
    snoozed["snooze_until"] = "2026-03-05T08:05:00";
    EXPECT_FALSE(rang_unanswered(snoozed));
    Json once_done = alarm("2026-03-05", "08:00", "Once");
    once_done["last_fired"] = "2026-03-05T08:00:01";
    EXPECT_TRUE(rang_unanswered(once_done));
    // A Once alarm keeps its date, so its finished state has to end the wait, not a later slot.
    advance(once_done, at("2026-03-05T08:01:00"));
    EXPECT_FALSE(rang_unanswered(once_done));
    Json odd = rang;
    // advance does not move an unknown rule, so its last_fired would count as unanswered for good;
    // such alarms are left out.
    odd["repeat"] = "Fortnightly";
    EXPECT_FALSE(rang_unanswered(odd));
    EXPECT_FALSE(rang_unanswered(alarm("2026-03-05", "08:00")));
}

TEST(Rules, VocabularyLookups) {
    EXPECT_EQ(CAT_MAP("Medicine").glyph, "\u271A");
    EXPECT_EQ(CAT_MAP("medicine").colour, MUTED);
    EXPECT_EQ(CAT_MAP("").glyph, "\u25C6");
    EXPECT_EQ(priority_or("Critical", "High").blink_ms, 250);
    // An unknown word takes the entry named as the fallback, so the same word gives two colours
    // here.
    EXPECT_EQ(priority_or("urgent", "High").colour, ORANGE);
    EXPECT_EQ(priority_or("urgent", "Normal").colour, BLUE);
}

} // namespace
} // namespace tw
