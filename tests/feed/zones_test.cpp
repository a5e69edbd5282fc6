/*
 * Checks how time zones are found and applied, from single offsets up to whole calendar feeds.
 * Zones come from the system, from Windows names mapped to IANA ones, or from a definition carried
 * by the feed, and are probed around their daylight-saving changes. Wall times and UTC instants
 * are written with the same type, so field names and context tell which is meant. The feed tests
 * set the local zone through TZ, parse calendar text against a fixed NOW with a 60-day window, and
 * compare the starts in local time.
 */
#include "feed/ics.h"
#include "feed/zones.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <ctime>

namespace tw {
namespace {

using namespace std::chrono;
using Times = std::vector<LocalDateTime>;

// Throws on a malformed literal, so a typo in a test's time names itself instead of dereferencing
// an empty optional.
LocalDateTime T(const char* iso) {
    auto t = parse_iso(iso);
    if (!t)
        throw std::runtime_error(std::string("bad test time ") + iso);
    return *t;
}

// Counts from the epoch without applying a zone, which is why the same helper serves UTC instants
// and the wall times given to utc_of_wall and ZoneDefinition.
long long utc(const char* iso) {
    return T(iso).time_since_epoch().count();
}

std::string show(const Times& ts) {
    std::string out;
    for (auto t : ts)
        out += format_iso(t) + " ";
    return out;
}

// Keeps the parser's order, so comparing with a Times list checks the order as well as the values.
Times starts(const std::vector<IcsOccurrence>& occ) {
    Times out;
    for (auto& o : occ)
        out.push_back(o.start);
    return out;
}

// Adds the calendar envelope and ends each line with CRLF, as iCalendar requires; callers pass
// bare lines.
std::string ics(std::initializer_list<std::string_view> lines) {
    std::string out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (auto l : lines)
        out.append(l).append("\r\n");
    return out + "END:VCALENDAR\r\n";
}

// Holds the process's local zone at tz for one scope. TZ is process-wide, so two of these must not
// overlap on different threads.
class ScopedTz {
public:
    // env_ is set before the body runs; tzset then makes the C library read the new TZ.
    explicit ScopedTz(const char* tz) : env_("TZ", std::string(tz)) { tzset(); }

private:
    // Declared before env_ and so destroyed after it: tzset must run once env_ has let go of TZ,
    // or the C library would keep the test's zone.
    struct Reset {
        ~Reset() { tzset(); }
    } reset_;
    test::ScopedEnv env_;
};

// The process's local zone can be set per test only where TZ names IANA zones.
#ifdef _WIN32
#define NEEDS_LOCAL_ZONES() GTEST_SKIP() << "the local zone is the system's"
#else
// Expands to an empty statement here. The Windows form returns from the test, so it has to stand
// in the test body, ahead of any ScopedTz.
#define NEEDS_LOCAL_ZONES() (void)0
#endif

// Offsets of the system's zones on both sides of their daylight-saving changes,
// and an instant far past the last listed change.
TEST(SystemTimeZone, OffsetsAcrossChanges) {
    // Most rows sit on a change or one second before it. New York's clocks move at 02:00 standard
    // time, which is 07:00 UTC, so 06:59:59 still has -5 hours and 07:00:00 has -4.
    struct Case {
        const char* zone;
        const char* utc;
        // Seconds to add to UTC to get wall time; Kolkata's 5:30 is 19800.
        long long offset;
    } cases[] = {
        {"America/New_York", "2024-03-10T06:59:59", -5 * 3600},
        {"America/New_York", "2024-03-10T07:00:00", -4 * 3600},
        {"America/New_York", "2024-11-03T05:59:59", -4 * 3600},
        {"America/New_York", "2024-11-03T06:00:00", -5 * 3600},
        {"Europe/Berlin", "2024-03-31T00:59:59", 3600},
        {"Europe/Berlin", "2024-03-31T01:00:00", 7200},
        {"Europe/Berlin", "2024-10-27T01:00:00", 3600},
        {"Australia/Sydney", "2024-04-06T15:59:59", 11 * 3600},
        {"Australia/Sydney", "2024-04-06T16:00:00", 10 * 3600},
        {"Australia/Sydney", "2024-10-05T16:00:00", 11 * 3600},
        {"Asia/Kolkata", "2024-03-31T12:00:00", 5 * 3600 + 1800},
        {"Europe/Berlin", "2090-07-01T12:00:00", 7200},
        {"Australia/Sydney", "2090-07-01T12:00:00", 10 * 3600},
        {"America/New_York", "2090-01-01T12:00:00", -5 * 3600},
    };
    for (auto& c : cases) {
        auto z = platform::system_time_zone(c.zone);
        // Must stop the test here, as z is dereferenced next.
        ASSERT_NE(z, nullptr) << c.zone;
        EXPECT_EQ(z->offset_at(utc(c.utc)), c.offset) << c.zone << " at " << c.utc;
    }
}

// Several of these would open a real zone file if simply joined to a folder: a file system reads
// Europe//Berlin and Europe/./Berlin as Europe/Berlin. The name itself has to be checked, not just
// whether a file exists.
TEST(SystemTimeZone, NamesThatAreNotZonesFindNothing) {
    for (const char* name :
         {"", "Nowhere/Zone", "../../etc/passwd", "/etc/passwd", "Europe/../../../etc/passwd",
          "Europe/./Berlin", "Europe/Berlin ", "Europe\\Berlin", "Europe//Berlin", "Europe/"})
        EXPECT_EQ(platform::system_time_zone(name), nullptr) << name;
}

TEST(WindowsZoneNames, KeysAndDisplayNamesMapToIana) {
    struct Case {
        const char* windows;
        const char* iana;
    } cases[] = {
        {"W. Europe Standard Time", "Europe/Berlin"},
        {"(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna", "Europe/Berlin"},
        {"Eastern Standard Time", "America/New_York"},
        {"(UTC-03:00) Brasilia", "America/Sao_Paulo"},
        {"AUS Eastern Standard Time", "Australia/Sydney"},
        {"India Standard Time", "Asia/Calcutta"}, // CLDR keeps the older name
        {"Made-up Standard Time", ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(platform::iana_of_windows_zone(c.windows), c.iana) << c.windows;
    // Several IANA zones share one Windows zone, so a round trip may change the name: Amsterdam
    // gives W. Europe Standard Time, which maps back to Berlin.
    EXPECT_EQ(platform::windows_zone_of_iana("Europe/Amsterdam"), "W. Europe Standard Time");
    EXPECT_EQ(platform::windows_zone_of_iana("Asia/Kolkata"), "India Standard Time"); // by its CLDR alias
}

// Wall times skipped by a change take the offset before it; repeated ones are the
// earlier instant.
TEST(UtcOfWall, GapsAndRepeatedHours) {
    auto berlin = platform::system_time_zone("Europe/Berlin");
    ASSERT_NE(berlin, nullptr);
    // On 31 March Berlin jumps from 02:00 to 03:00 at 01:00 UTC. The skipped 02:30 is read at +1
    // and gives 01:30 UTC, the same instant as 03:30 at +2. On 27 October 02:30 happens at 00:30
    // and again at 01:30 UTC, and the first is taken.
    struct Case {
        const char* wall;
        const char* utc;
    } cases[] = {
        {"2024-03-31T01:30:00", "2024-03-31T00:30:00"}, {"2024-03-31T02:30:00", "2024-03-31T01:30:00"},
        {"2024-03-31T03:30:00", "2024-03-31T01:30:00"}, {"2024-10-27T02:30:00", "2024-10-27T00:30:00"},
        {"2024-10-27T03:30:00", "2024-10-27T02:30:00"}, {"2024-07-01T12:00:00", "2024-07-01T10:00:00"},
    };
    for (auto& c : cases)
        EXPECT_EQ(utc_of_wall(*berlin, utc(c.wall)), utc(c.utc)) << c.wall;
}

// A feed's own definition, for a name no system knows: Berlin's rules under another name.
TEST(ZoneFromDefinition, FollowsItsRules) {
    // Each rule holds its first onset, the offset before it, the offset after it and how it
    // recurs. The onset is wall time in the offset before: 03:00 at 7200 is 01:00 UTC in October,
    // and 02:00 at 3600 is also 01:00 UTC in March.
    ZoneDefinition def{"Office Time",
                       {{utc("1996-10-27T03:00:00"), 7200, 3600, "FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU", {}},
                        {utc("1981-03-29T02:00:00"), 3600, 7200, "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU", {}}}};
    auto z = resolve_zone("Office Time", {def});
    ASSERT_NE(z, nullptr);
    // In 2024 the last Sundays are 31 March and 27 October, so these four instants lie on both
    // sides of the two changes.
    EXPECT_EQ(z->offset_at(utc("2024-03-31T00:59:59")), 3600);
    EXPECT_EQ(z->offset_at(utc("2024-03-31T01:00:00")), 7200);
    EXPECT_EQ(z->offset_at(utc("2024-10-27T00:59:59")), 7200);
    EXPECT_EQ(z->offset_at(utc("2024-10-27T01:00:00")), 3600);
    // A definition answers only to its own name; it is no fallback for other unknown names.
    EXPECT_EQ(resolve_zone("Nobody's Zone", {def}), nullptr);
    // Globally unique names end in the IANA name.
    EXPECT_NE(resolve_zone("/mozilla.org/20070129_1/Europe/Berlin", {}), nullptr);
}

// The window's start for the feed tests. Their expected starts run from 3 March to 8 April, well
// inside 60 days. It is built before main, so a bad literal here would end the program before a
// test runs.
const LocalDateTime NOW = T("2024-03-01T00:00:00");

// A weekly 10:00 meeting keeps its own zone's wall time across both zones'
// daylight-saving changes; each occurrence is shown at its instant in local time.
TEST(ParseIcsZones, SeriesInOneZoneSeenFromAnother) {
    NEEDS_LOCAL_ZONES();
    // For example, 10:00 in New York on 4 March is 15:00 UTC and 16:00 in Berlin. By 11 March New
    // York has changed and Berlin has not, so the same meeting is at 14:00 UTC and 15:00 in
    // Berlin.
    struct Case {
        // Goes into the TZID parameter as written. The display name carries its own quotes because
        // it contains a colon and commas, which would otherwise end the parameter value.
        const char* event_zone;
        const char* first; // a Monday
        const char* local_zone;
        // Local wall times; the number of entries also becomes the rule's COUNT.
        std::vector<const char*> expected;
    } cases[] = {
        {"America/New_York",
         "20240304T100000",
         "America/New_York",
         {"2024-03-04T10:00", "2024-03-11T10:00", "2024-03-18T10:00"}},
        {"America/New_York",
         "20240304T100000",
         "Europe/Berlin",
         {"2024-03-04T16:00", "2024-03-11T15:00", "2024-03-18T15:00"}},
        {"America/New_York",
         "20240304T100000",
         "Asia/Kolkata",
         {"2024-03-04T20:30", "2024-03-11T19:30", "2024-03-18T19:30"}},
        {"America/New_York",
         "20240304T100000",
         "Australia/Sydney",
         {"2024-03-05T02:00", "2024-03-12T01:00", "2024-03-19T01:00"}},
        {"Europe/Berlin", "20240325T100000", "America/New_York", {"2024-03-25T05:00", "2024-04-01T04:00"}},
        {"Europe/Berlin", "20240325T100000", "Asia/Kolkata", {"2024-03-25T14:30", "2024-04-01T13:30"}},
        {"Europe/Berlin", "20240325T100000", "Australia/Sydney", {"2024-03-25T20:00", "2024-04-01T19:00"}},
        {"Australia/Sydney", "20240401T100000", "Europe/Berlin", {"2024-04-01T01:00", "2024-04-08T02:00"}},
        {"Australia/Sydney", "20240401T100000", "America/New_York", {"2024-03-31T19:00", "2024-04-07T20:00"}},
        {"Australia/Sydney", "20240401T100000", "Asia/Kolkata", {"2024-04-01T04:30", "2024-04-08T05:30"}},
        {"Asia/Kolkata", "20240304T100000", "America/New_York", {"2024-03-03T23:30", "2024-03-11T00:30"}},
        {"Asia/Kolkata", "20240304T100000", "Europe/Berlin", {"2024-03-04T05:30", "2024-03-11T05:30"}},
        {"Asia/Kolkata", "20240304T100000", "Australia/Sydney", {"2024-03-04T15:30", "2024-03-11T15:30"}},
        // Windows names as Exchange and Outlook write them.
        {"\"(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna\"",
         "20240325T100000",
         "America/New_York",
         {"2024-03-25T05:00", "2024-04-01T04:00"}},
        {"W. Europe Standard Time",
         "20240325T100000",
         "America/New_York",
         {"2024-03-25T05:00", "2024-04-01T04:00"}},
        // A name no source knows: local wall time.
        {"Mars/Olympus_Mons",
         "20240325T100000",
         "America/New_York",
         {"2024-03-25T10:00", "2024-04-01T10:00"}},
    };
    for (auto& c : cases) {
        // Must be in place before parse_ics runs, and ends with the iteration so that each row
        // starts from the original zone.
        ScopedTz tz(c.local_zone);
        std::string start = std::string("DTSTART;TZID=") + c.event_zone + ":" + c.first;
        std::string rule = "RRULE:FREQ=WEEKLY;COUNT=" + std::to_string(c.expected.size());
        auto occ = parse_ics(ics({"BEGIN:VEVENT", "UID:z", start, rule, "END:VEVENT"}), 60, NOW);
        Times expected;
        for (const char* e : c.expected)
            expected.push_back(T(e));
        EXPECT_EQ(starts(occ), expected)
            << c.event_zone << " seen from " << c.local_zone << ": " << show(starts(occ));
    }
}

TEST(ParseIcsZones, TheFeedsOwnVtimezone) {
    NEEDS_LOCAL_ZONES();
    ScopedTz tz("America/New_York");
    // The definition may follow the events that name it.
    auto occ = parse_ics(ics({"BEGIN:VEVENT",
                              "UID:v",
                              "DTSTART;TZID=Office Time:20240325T100000",
                              "RRULE:FREQ=WEEKLY;COUNT=2",
                              "EXDATE;TZID=Office Time:20240401T100000",
                              "RDATE;TZID=Office Time:20240402T110000",
                              "END:VEVENT",
                              "BEGIN:VTIMEZONE",
                              "TZID:Office Time",
                              "BEGIN:STANDARD",
                              "DTSTART:19961027T030000",
                              "TZOFFSETFROM:+0200",
                              "TZOFFSETTO:+0100",
                              "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU",
                              "END:STANDARD",
                              "BEGIN:DAYLIGHT",
                              "DTSTART:19810329T020000",
                              "TZOFFSETFROM:+0100",
                              "TZOFFSETTO:+0200",
                              "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU",
                              "END:DAYLIGHT",
                              "END:VTIMEZONE"}),
                         60, NOW);
    // 10:00 at +1 on 25 March is 09:00 UTC, or 05:00 in New York. EXDATE removes 1 April. RDATE's
    // 11:00 on 2 April is at +2, again 09:00 UTC and 05:00; had the March change been ignored, it
    // would show as 06:00.
    EXPECT_EQ(starts(occ), (Times{T("2024-03-25T05:00"), T("2024-04-02T05:00")})) << show(starts(occ));
}

// Moved and cancelled occurrences replace the series' own, its first one included,
// also when the two name the same instant in different zones.
TEST(ParseIcsZones, RecurrenceIdsReplaceAnyOccurrence) {
    NEEDS_LOCAL_ZONES();
    ScopedTz tz("Europe/Berlin");
    // Three events share one UID: the series, a move of its first occurrence and a cancellation of
    // its third. The move names 15:00 UTC, which is 10:00 in New York at -5, so matching has to
    // compare instants rather than written times.
    auto occ =
        parse_ics(ics({"BEGIN:VEVENT", "UID:m", "DTSTART;TZID=America/New_York:20240304T100000",
                       "RRULE:FREQ=WEEKLY;COUNT=3", "SUMMARY:Sync", "END:VEVENT", "BEGIN:VEVENT", "UID:m",
                       "RECURRENCE-ID:20240304T150000Z", "DTSTART;TZID=America/New_York:20240305T120000",
                       "SUMMARY:Sync (moved)", "END:VEVENT", "BEGIN:VEVENT", "UID:m",
                       "RECURRENCE-ID;TZID=America/New_York:20240318T100000", "STATUS:CANCELLED",
                       "DTSTART;TZID=America/New_York:20240318T100000", "END:VEVENT"}),
                  60, NOW);
    ASSERT_EQ(occ.size(), 2u) << show(starts(occ));
    // The one occurrence left to the series comes first, although the moved one is earlier: the
    // list is not sorted by time across events. The moved start, 12:00 in New York on 5 March, is
    // 17:00 UTC and 18:00 in Berlin.
    EXPECT_EQ(occ[0].start, T("2024-03-11T15:00"));
    EXPECT_EQ(occ[1].title(), "Sync (moved)");
    EXPECT_EQ(occ[1].start, T("2024-03-05T18:00"));
}

} // namespace
} // namespace tw
