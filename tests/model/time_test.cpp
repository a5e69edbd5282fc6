#include "model/time.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(Time, HumanGapTable) {
    const std::pair<double, const char*> cases[] = {
        {0, "0s"},       {59, "59s"},        {59.9, "59s"},    {61, "1m 1s"},
        {3600, "1h 0m"}, {86399, "23h 59m"}, {86400, "1d 0h"}, {90061, "1d 1h"},
        {-90, "1m 30s"}, {-90.7, "1m 30s"},  {7500, "2h 5m"},  {200, "3m 20s"},
    };
    for (auto [s, want] : cases)
        EXPECT_EQ(human_gap(s), want) << s;
}

TEST(Time, IsoRoundTripAndForms) {
    auto t = make_dt(2026, 3, 1, 9, 5, 7);
    EXPECT_EQ(format_iso(t), "2026-03-01T09:05:07");
    EXPECT_EQ(format_iso(t, ' '), "2026-03-01 09:05:07");
    EXPECT_EQ(parse_iso("2026-03-01T09:05:07"), t);
    EXPECT_EQ(parse_iso("2026-03-01 09:05:07"), t);
    EXPECT_EQ(parse_iso("2026-03-01T09:05:07.123456"), t);
    EXPECT_EQ(parse_iso("2026-03-01T09:05"), make_dt(2026, 3, 1, 9, 5));
    EXPECT_EQ(parse_iso("2026-03-01"), make_dt(2026, 3, 1));
    for (const char* bad : {"", "2026-3-1T09:05:07", "2026-02-30T00:00:00", "2026-03-01T25:00:00",
                            "2026-03-01T09:05:07Z", "2026-03-01X09:05", "tomorrow"})
        EXPECT_FALSE(parse_iso(bad)) << bad;
    EXPECT_EQ(format_date(t), "2026-03-01");
    EXPECT_EQ(format_hm(t), "09:05");
}

TEST(Time, LocalAndUtcFollowTheOffsetOfTheInstant) {
    // Whatever the zone, converting back and forth is the identity on ordinary instants.
    auto utc = std::chrono::sys_days{std::chrono::year{2026} / 7 / 1} + std::chrono::hours{12};
    auto local = local_from_utc(utc);
    EXPECT_EQ(utc_from_local(local), utc);
}

// Calendar feeds name years far from today (UNTIL=99991231, starts in year 1):
// both directions work there too, on every system.
TEST(Time, LocalAndUtcAcrossTheWholeRange) {
    for (int y : {1, 1601, 1969, 1970, 2038, 2999, 3000, 3001, 9999}) {
        LocalDateTime local = make_dt(y, 6, 15, 12, 30, 0);
        auto utc = utc_from_local(local);
        ASSERT_TRUE(utc) << y;
        EXPECT_EQ(local_from_utc(*utc), local) << y;
        // The offset is a matter of hours, not of years.
        EXPECT_LT(std::chrono::abs(utc->time_since_epoch() - local.time_since_epoch()),
                  std::chrono::hours{15})
            << y;
    }
}

} // namespace
} // namespace tw
