// Hostile feeds: a read's work is bounded for the whole feed, zones included; what
// was found before the bound is kept, and a sync never floods the alarm list.
#include "feed/gcal.h"
#include "feed/ics.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tw {
namespace {

const LocalDateTime NOW = make_dt(2027, 1, 1, 9, 0, 0);

std::string fixture(const std::string& name) {
    return test::read_file(std::filesystem::path(TOCKWELL_FEED_FIXTURES) / name);
}

std::string event(const std::string& uid, const std::string& start, const std::string& rule = {}) {
    std::string out = "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTART:" + start + "\r\n";
    if (!rule.empty())
        out += "RRULE:" + rule + "\r\n";
    return out + "END:VEVENT\r\n";
}

std::vector<std::string> uids(const IcsRead& read) {
    std::vector<std::string> out;
    for (const auto& o : read.occurrences)
        if (out.empty() || out.back() != o.uid())
            out.push_back(o.uid());
    return out;
}

struct Reproducer {
    const char* file;
    size_t occurrences;
    bool too_complex;
};

class Reproducers : public ::testing::TestWithParam<Reproducer> {};

// Each once froze a sync for seconds to minutes.
TEST_P(Reproducers, ReadWithinTheBudget) {
    IcsRead read = read_ics(fixture(GetParam().file), 60, NOW);
    EXPECT_EQ(read.occurrences.size(), GetParam().occurrences);
    EXPECT_EQ(read.too_complex, GetParam().too_complex);
}

INSTANTIATE_TEST_SUITE_P(Feeds, Reproducers,
                         ::testing::Values(
                             // Rules that never match, with a time of day list of 3,600 entries.
                             Reproducer{"slow_time_list.ics", 0, false},
                             Reproducer{"slow_time_list_twice.ics", 0, false},
                             // The same rule in a zone named three ways: three series of three, and a
                             // single event.
                             Reproducer{"slow_zone_three_spellings.ics", 10, false},
                             // One alarm an hour: 60 days and the start.
                             Reproducer{"minutely_flood.ics", 60 * 24 + 1, false}),
                         [](const auto& param_info) {
                             std::string name = param_info.param.file;
                             return name.substr(0, name.find('.'));
                         });

TEST(FeedBudget, ZoneSpellingsShareOneZone) {
    IcsRead read = read_ics(fixture("slow_zone_three_spellings.ics"), 60, NOW);
    ASSERT_EQ(read.occurrences.size(), 10u);
    // 09:00, 10:00 and 11:00 in the zone: one hour apart as instants too.
    auto first_of = [&](const char* uid) {
        for (const auto& o : read.occurrences)
            if (o.uid() == uid)
                return o.utc;
        return std::chrono::sys_seconds{};
    };
    EXPECT_EQ(first_of("z2") - first_of("z1"), std::chrono::hours(1));
    EXPECT_EQ(first_of("z3") - first_of("z2"), std::chrono::hours(1));
}

// Series that each stay under their own bound, but together would keep a read
// busy for seconds; COUNT does not lift the bound.
TEST(FeedBudget, OneBudgetForTheWholeFeedKeepsWhatWasFound) {
    std::string text = "BEGIN:VCALENDAR\r\n" + event("weekly", "20261228T100000", "FREQ=WEEKLY");
    for (int i = 0; i < 40; ++i)
        text += event("never-" + std::to_string(i), "00010101T000000",
                      "FREQ=DAILY;COUNT=1;BYMONTH=2;BYMONTHDAY=30");
    text += event("daily-late", "20270101T120000", "FREQ=DAILY") + event("single", "20270105T080000");
    text += "END:VCALENDAR\r\n";
    IcsRead read = read_ics(text, 60, NOW);
    EXPECT_TRUE(read.too_complex);
    // Before the budget ran out: the weekly series whole; after it: events without
    // a rule only.
    EXPECT_EQ(uids(read), (std::vector<std::string>{"weekly", "single"}));
    EXPECT_EQ(read.occurrences.size(), 9u + 1u);
}

// Hundreds of cheap series that never match, each one second at a time from year 1.
TEST(FeedBudget, ManySecondlySeriesAreCutShort) {
    std::string text = "BEGIN:VCALENDAR\r\n";
    while (text.size() < 63'000)
        text += event("s" + std::to_string(text.size()), "00010101T000000",
                      "FREQ=SECONDLY;COUNT=1;BYMONTH=2;BYMONTHDAY=30");
    text += event("single", "20270105T080000") + "END:VCALENDAR\r\n";
    IcsRead read = read_ics(text, 60, NOW);
    EXPECT_TRUE(read.too_complex);
    EXPECT_EQ(uids(read), std::vector<std::string>{"single"});
}

// A zone whose own rule is endless work counts against the feed too.
TEST(FeedBudget, ZoneDefinitionsAreCharged) {
    std::string text = "BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID:Busy\r\nBEGIN:STANDARD\r\n"
                       "DTSTART:00010101T000000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\n"
                       "RRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
                       "BEGIN:VEVENT\r\nUID:zoned\r\nDTSTART;TZID=Busy:20270105T090000\r\nEND:VEVENT\r\n"
                       "END:VCALENDAR\r\n";
    IcsRead read = read_ics(text, 60, NOW);
    EXPECT_TRUE(read.too_complex);
    ASSERT_EQ(read.occurrences.size(), 1u);
}

TEST(FeedBudget, SubHourlySeriesRingAtMostHourly) {
    for (const char* rule :
         {"FREQ=SECONDLY;INTERVAL=17", "FREQ=MINUTELY;INTERVAL=25", "FREQ=HOURLY;BYMINUTE=0,30"}) {
        IcsRead read = read_ics(
            "BEGIN:VCALENDAR\r\n" + event("e", "20270101T100000", rule) + "END:VCALENDAR\r\n", 2, NOW);
        ASSERT_GT(read.occurrences.size(), 30u) << rule;
        for (size_t i = 1; i < read.occurrences.size(); ++i)
            ASSERT_GE(read.occurrences[i].utc - read.occurrences[i - 1].utc, std::chrono::hours(1)) << rule;
    }
}

class FloodMerge : public ::testing::Test {
protected:
    test::TempDir home;
    test::ScopedEnv config{"XDG_CONFIG_HOME", (home / "config").string()};
    test::TempDir dir;
    Store store{dir / "data.json"};
};

// Many events make at most the capped number of alarms, the nearest first.
TEST_F(FloodMerge, ImportsTheNearestTwoThousand) {
    std::string text = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < 60; ++i)
        text += event("e" + std::to_string(i), "20270101T100000", "FREQ=HOURLY");
    text += "END:VCALENDAR\r\n";
    IcsRead read = read_ics(text, 60, NOW);
    ASSERT_GT(read.occurrences.size(), 60'000u);
    SyncCounts n = gcal_merge(store, read, NOW);
    EXPECT_TRUE(n.cut);
    EXPECT_FALSE(n.too_complex);
    EXPECT_EQ(n.added, static_cast<int>(GCAL_MAX_IMPORTED));
    ASSERT_EQ(store.alarms().size(), GCAL_MAX_IMPORTED);
    // 60 events an hour from 10:00: the first 2,000 end with some of those at 19:00
    // the next day (alarms 10 minutes ahead).
    std::string latest;
    for (const auto& a : store.alarms())
        latest = std::max(latest, a["date"].get<std::string>() + " " + a["time"].get<std::string>());
    EXPECT_EQ(latest, "2027-01-02 18:50");
}

// A read cut short removes nothing already imported.
TEST_F(FloodMerge, ACutReadRemovesNothing) {
    const std::string good = "BEGIN:VCALENDAR\r\n" + event("kept", "20270104T100000") + "END:VCALENDAR\r\n";
    ASSERT_EQ(gcal_merge(store, read_ics(good, 60, NOW), NOW).added, 1);
    IcsRead cut = read_ics(fixture("slow_time_list.ics"), 60, NOW);
    cut.too_complex = true;
    SyncCounts n = gcal_merge(store, cut, NOW);
    EXPECT_TRUE(n.too_complex);
    EXPECT_EQ(n.removed, 0);
    EXPECT_EQ(store.alarms().size(), 1u);
    // A whole read does remove it.
    EXPECT_EQ(gcal_merge(store, read_ics(fixture("slow_time_list.ics"), 60, NOW), NOW).removed, 1);
}

} // namespace
} // namespace tw
