/*
 * Runs rule texts through parse_recur and recur_walk and compares the emitted times, as compact
 * text, with written-out lists. Times are counted in seconds of wall time without a zone, so a day
 * has 86400 of them even when clocks change; the zone matters only for an UNTIL given in UTC. A
 * table covers the ordinary rules, and two further tests cover rules that are not walked at all
 * and rules too large or too empty to walk to their end.
 */
#include "feed/ics.h"
#include "feed/recur.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

using namespace std::chrono;
using Dates = std::vector<std::string>;

// Turns text such as "19970902T090000" into seconds of wall time since the epoch, with no zone
// offset applied. It is the inverse of compact() for texts of that form.
long long frame_of(std::string_view compact) {
    auto t = _ics_time(compact, "");
    // A typing error in a test time throws here, so it shows as a bad test time and not as a wrong
    // recurrence.
    if (!t)
        throw std::runtime_error("bad test time " + std::string(compact));
    return t->wall.time_since_epoch().count();
}

std::string compact(long long t) {
    std::string iso = format_iso(LocalDateTime{seconds{t}}); // 1997-09-02T09:00:00
    std::string out;
    // Dropping dashes and colons turns "1997-09-02T09:00:00" into "19970902T090000", the form the
    // expected lists use.
    for (char c : iso)
        if (c != '-' && c != ':')
            out += c;
    return out;
}

// "19970902" is that day at 09:00, "19970902T1230" at 12:30, and
// "19970902-19971223" every day from the one to the other at 09:00.
Dates expand_dates(std::initializer_list<const char*> items) {
    Dates out;
    for (std::string_view s : items) {
        // A range is two dates of eight digits with a dash between, 17 characters in all. The
        // length is tested first, so s[8] is not read in a shorter item.
        if (s.size() == 17 && s[8] == '-') {
            // Both ends are included: "19970902-19970911" gives ten entries. Adding 86400 is
            // enough to reach the next day because this count has no clock changes.
            for (long long d = frame_of(s.substr(0, 8)); d <= frame_of(s.substr(9)); d += 86400)
                out.push_back(compact(d));
        } else if (s.size() == 8) {
            out.push_back(std::string(s) + "T090000");
        } else {
            // What remains is the form with hours and minutes, "19970902T1230", which lacks only
            // the seconds.
            out.push_back(std::string(s) + "00");
        }
    }
    return out;
}

// Walks a rule of a series in New York wall time; a UTC UNTIL is read in that zone.
Dates walk(const char* start, const char* rule, size_t limit) {
    // Looked up on the first call and kept for the later ones. It is dereferenced only for an
    // UNTIL in UTC, so rules without one do not depend on it.
    static auto ny = platform::system_time_zone("America/New_York");
    RecurRule r = parse_recur(rule);
    // Left empty when the rule has no UNTIL; its end then comes from COUNT, the window or the
    // limit.
    std::optional<long long> until;
    if (!r.until.empty()) {
        long long u = frame_of(r.until);
        // The series is walked in wall time, so a UTC limit has to be moved there too.
        // 19971224T000000Z with New York's winter offset of -18000 s becomes 19:00 on 23 December,
        // which makes that day's 09:00 the last one. An UNTIL without Z is already wall time and
        // is used unchanged.
        until = r.until.ends_with("Z") ? u + ny->offset_at(u) : u;
    }
    long long s = frame_of(start);
    Dates out;
    // The start is passed both as the start of the series and as the beginning of the window, so
    // nothing is cut off at the front. The window's end in 2100 lies far beyond the dates in the
    // table.
    recur_walk(r, s, until, s, frame_of("21000101T000000"), [&](long long t) {
        out.push_back(compact(t));
        // The date is stored before the check, so the one that fills the limit is kept. Returning
        // false then asks the walk to stop, which is how a series without end finishes here.
        return out.size() < limit;
    });
    return out;
}

// The recurrence examples of RFC 5545 (section 3.8.5.3), all starting in
// America/New_York. Series without end are compared over their first dates.
TEST(RecurRfcExamples, Table) {
    // An assertion and not an expectation: walk() would dereference a null zone at the first UTC
    // UNTIL in the table.
    ASSERT_NE(platform::system_time_zone("America/New_York"), nullptr);
    // One row is a start, a rule and the dates it must give. Rows can differ in a single part to
    // show its effect. Every second week on TU,SU from Tuesday 5 August 1997 gives the 10th next
    // with WKST=MO, since that Sunday still belongs to the first week. With WKST=SU it opens the
    // skipped week, so the next date is the 17th.
    struct Case {
        const char* start;
        const char* rule;
        // The dates must match in order and number. A day that a month lacks is passed over, not
        // moved: BYMONTHDAY=15,30 from January 2007 gives only the 15th in February. COUNT runs on
        // across periods: with INTERVAL=18 and COUNT=10, six dates fall in September 1997 and the
        // last four in March 1999. An empty list stands for the times in every20.
        Dates expected;
        // True where the rule has no COUNT or UNTIL, so the list is only the beginning of the
        // series.
        bool endless = false;
    } cases[] = {
        {"19970902T090000", "FREQ=DAILY;COUNT=10", expand_dates({"19970902-19970911"})},
        {"19970902T090000", "FREQ=DAILY;UNTIL=19971224T000000Z", expand_dates({"19970902-19971223"})},
        {"19970902T090000", "FREQ=DAILY;INTERVAL=2",
         expand_dates({"19970902", "19970904", "19970906", "19970908", "19970910", "19970912", "19970914",
                       "19970916", "19970918", "19970920", "19970922", "19970924", "19970926", "19970928",
                       "19970930", "19971002", "19971004", "19971006"}),
         true},
        {"19970902T090000", "FREQ=DAILY;INTERVAL=10;COUNT=5",
         expand_dates({"19970902", "19970912", "19970922", "19971002", "19971012"})},
        {"19980101T090000", "FREQ=YEARLY;UNTIL=20000131T140000Z;BYMONTH=1;BYDAY=SU,MO,TU,WE,TH,FR,SA",
         expand_dates({"19980101-19980131", "19990101-19990131", "20000101-20000131"})},
        {"19980101T090000", "FREQ=DAILY;UNTIL=20000131T140000Z;BYMONTH=1",
         expand_dates({"19980101-19980131", "19990101-19990131", "20000101-20000131"})},
        {"19970902T090000", "FREQ=WEEKLY;COUNT=10",
         expand_dates({"19970902", "19970909", "19970916", "19970923", "19970930", "19971007", "19971014",
                       "19971021", "19971028", "19971104"})},
        {"19970902T090000", "FREQ=WEEKLY;UNTIL=19971224T000000Z",
         expand_dates({"19970902", "19970909", "19970916", "19970923", "19970930", "19971007", "19971014",
                       "19971021", "19971028", "19971104", "19971111", "19971118", "19971125", "19971202",
                       "19971209", "19971216", "19971223"})},
        {"19970902T090000", "FREQ=WEEKLY;INTERVAL=2;WKST=SU",
         expand_dates({"19970902", "19970916", "19970930", "19971014", "19971028", "19971111", "19971125",
                       "19971209", "19971223", "19980106", "19980120", "19980203", "19980217"}),
         true},
        {"19970902T090000", "FREQ=WEEKLY;UNTIL=19971007T000000Z;WKST=SU;BYDAY=TU,TH",
         expand_dates({"19970902", "19970904", "19970909", "19970911", "19970916", "19970918", "19970923",
                       "19970925", "19970930", "19971002"})},
        {"19970902T090000", "FREQ=WEEKLY;COUNT=10;WKST=SU;BYDAY=TU,TH",
         expand_dates({"19970902", "19970904", "19970909", "19970911", "19970916", "19970918", "19970923",
                       "19970925", "19970930", "19971002"})},
        {"19970901T090000", "FREQ=WEEKLY;INTERVAL=2;UNTIL=19971224T000000Z;WKST=SU;BYDAY=MO,WE,FR",
         expand_dates({"19970901", "19970903", "19970905", "19970915", "19970917", "19970919", "19970929",
                       "19971001", "19971003", "19971013", "19971015", "19971017", "19971027", "19971029",
                       "19971031", "19971110", "19971112", "19971114", "19971124", "19971126", "19971128",
                       "19971208", "19971210", "19971212", "19971222"})},
        {"19970902T090000", "FREQ=WEEKLY;INTERVAL=2;COUNT=8;WKST=SU;BYDAY=TU,TH",
         expand_dates({"19970902", "19970904", "19970916", "19970918", "19970930", "19971002", "19971014",
                       "19971016"})},
        {"19970905T090000", "FREQ=MONTHLY;COUNT=10;BYDAY=1FR",
         expand_dates({"19970905", "19971003", "19971107", "19971205", "19980102", "19980206", "19980306",
                       "19980403", "19980501", "19980605"})},
        {"19970905T090000", "FREQ=MONTHLY;UNTIL=19971224T000000Z;BYDAY=1FR",
         expand_dates({"19970905", "19971003", "19971107", "19971205"})},
        {"19970907T090000", "FREQ=MONTHLY;INTERVAL=2;COUNT=10;BYDAY=1SU,-1SU",
         expand_dates({"19970907", "19970928", "19971102", "19971130", "19980104", "19980125", "19980301",
                       "19980329", "19980503", "19980531"})},
        {"19970922T090000", "FREQ=MONTHLY;COUNT=6;BYDAY=-2MO",
         expand_dates({"19970922", "19971020", "19971117", "19971222", "19980119", "19980216"})},
        {"19970928T090000", "FREQ=MONTHLY;BYMONTHDAY=-3",
         expand_dates({"19970928", "19971029", "19971128", "19971229", "19980129", "19980226"}), true},
        {"19970902T090000", "FREQ=MONTHLY;COUNT=10;BYMONTHDAY=2,15",
         expand_dates({"19970902", "19970915", "19971002", "19971015", "19971102", "19971115", "19971202",
                       "19971215", "19980102", "19980115"})},
        {"19970930T090000", "FREQ=MONTHLY;COUNT=10;BYMONTHDAY=1,-1",
         expand_dates({"19970930", "19971001", "19971031", "19971101", "19971130", "19971201", "19971231",
                       "19980101", "19980131", "19980201"})},
        {"19970910T090000", "FREQ=MONTHLY;INTERVAL=18;COUNT=10;BYMONTHDAY=10,11,12,13,14,15",
         expand_dates({"19970910-19970915", "19990310-19990313"})},
        {"19970902T090000", "FREQ=MONTHLY;INTERVAL=2;BYDAY=TU",
         expand_dates({"19970902", "19970909", "19970916", "19970923", "19970930", "19971104", "19971111",
                       "19971118", "19971125", "19980106", "19980113", "19980120", "19980127", "19980303",
                       "19980310", "19980317", "19980324", "19980331"}),
         true},
        {"19970610T090000", "FREQ=YEARLY;COUNT=10;BYMONTH=6,7",
         expand_dates({"19970610", "19970710", "19980610", "19980710", "19990610", "19990710", "20000610",
                       "20000710", "20010610", "20010710"})},
        {"19970310T090000", "FREQ=YEARLY;INTERVAL=2;COUNT=10;BYMONTH=1,2,3",
         expand_dates({"19970310", "19990110", "19990210", "19990310", "20010110", "20010210", "20010310",
                       "20030110", "20030210", "20030310"})},
        {"19970101T090000", "FREQ=YEARLY;INTERVAL=3;COUNT=10;BYYEARDAY=1,100,200",
         expand_dates({"19970101", "19970410", "19970719", "20000101", "20000409", "20000718", "20030101",
                       "20030410", "20030719", "20060101"})},
        {"19970519T090000", "FREQ=YEARLY;BYDAY=20MO", expand_dates({"19970519", "19980518", "19990517"}),
         true},
        {"19970512T090000", "FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO",
         expand_dates({"19970512", "19980511", "19990517"}), true},
        {"19970313T090000", "FREQ=YEARLY;BYMONTH=3;BYDAY=TH",
         expand_dates({"19970313", "19970320", "19970327", "19980305", "19980312", "19980319", "19980326",
                       "19990304", "19990311", "19990318", "19990325"}),
         true},
        {"19970605T090000", "FREQ=YEARLY;BYDAY=TH;BYMONTH=6,7,8",
         expand_dates({"19970605", "19970612", "19970619", "19970626", "19970703", "19970710", "19970717",
                       "19970724", "19970731", "19970807", "19970814", "19970821", "19970828", "19980604",
                       "19980611", "19980618", "19980625", "19980702", "19980709", "19980716", "19980723",
                       "19980730", "19980806", "19980813", "19980820", "19980827", "19990603", "19990610",
                       "19990617", "19990624", "19990701", "19990708", "19990715", "19990722", "19990729",
                       "19990805", "19990812", "19990819", "19990826"}),
         true},
        // The RFC also excludes the start with EXDATE; a start the rule does not
        // generate is no occurrence here anyway.
        {"19970902T090000", "FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13",
         expand_dates({"19980213", "19980313", "19981113", "19990813", "20001013"}), true},
        {"19970913T090000", "FREQ=MONTHLY;BYDAY=SA;BYMONTHDAY=7,8,9,10,11,12,13",
         expand_dates({"19970913", "19971011", "19971108", "19971213", "19980110", "19980207", "19980307",
                       "19980411", "19980509", "19980613"}),
         true},
        {"19961105T090000", "FREQ=YEARLY;INTERVAL=4;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8",
         expand_dates({"19961105", "20001107", "20041102"}), true},
        {"19970904T090000", "FREQ=MONTHLY;COUNT=3;BYDAY=TU,WE,TH;BYSETPOS=3",
         expand_dates({"19970904", "19971007", "19971106"})},
        {"19970929T090000", "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2",
         expand_dates({"19970929", "19971030", "19971127", "19971230", "19980129", "19980226", "19980330"}),
         true},
        // As corrected in the RFC's errata (the original UNTIL, 17:00Z, is 13:00 in New York).
        {"19970902T090000", "FREQ=HOURLY;INTERVAL=3;UNTIL=19970902T210000Z",
         expand_dates({"19970902T0900", "19970902T1200", "19970902T1500"})},
        {"19970902T090000", "FREQ=MINUTELY;INTERVAL=15;COUNT=6",
         expand_dates({"19970902T0900", "19970902T0915", "19970902T0930", "19970902T0945", "19970902T1000",
                       "19970902T1015"})},
        {"19970902T090000", "FREQ=MINUTELY;INTERVAL=90;COUNT=4",
         expand_dates({"19970902T0900", "19970902T1030", "19970902T1200", "19970902T1330"})},
        {"19970902T090000", "FREQ=DAILY;BYHOUR=9,10,11,12,13,14,15,16;BYMINUTE=0,20,40", {}, true},
        {"19970902T090000", "FREQ=MINUTELY;INTERVAL=20;BYHOUR=9,10,11,12,13,14,15,16", {}, true},
        {"19970805T090000", "FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=MO",
         expand_dates({"19970805", "19970810", "19970819", "19970824"})},
        {"19970805T090000", "FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU",
         expand_dates({"19970805", "19970817", "19970819", "19970831"})},
        {"20070115T090000", "FREQ=MONTHLY;BYMONTHDAY=15,30;COUNT=5",
         expand_dates({"20070115", "20070130", "20070215", "20070315", "20070330"})},
    };
    // Every 20 minutes from 9:00 to 16:40, two days of it.
    Dates every20;
    // Eight hours with three times each give 24 a day and 48 in all. The hour 9 needs a leading
    // zero and minute 0 is written "00"; 20 and 40 already have two digits.
    for (const char* day : {"19970902", "19970903"})
        for (int h = 9; h <= 16; ++h)
            for (int m = 0; m < 60; m += 20)
                every20.push_back(std::string(day) + "T" + (h < 10 ? "0" : "") + std::to_string(h) +
                                  (m ? std::to_string(m) : "00") + "00");
    for (auto& c : cases) {
        // Two rows leave their list empty and share every20, because a daily rule with BYHOUR and
        // BYMINUTE and a rule of every 20 minutes limited by BYHOUR must give the same times.
        Dates expected = c.expected.empty() ? every20 : c.expected;
        // A series that ends may give ten dates more than expected, so one running past its COUNT
        // or UNTIL fails the comparison instead of being cut to the right length. An endless one
        // is stopped exactly at the length of its list.
        size_t limit = c.endless ? expected.size() : expected.size() + 10;
        EXPECT_EQ(walk(c.start, c.rule, limit), expected) << c.rule;
    }
}

// Rules this reader leaves at their start: a calendar scale of its own, values out
// of range, no frequency.
TEST(Recur, UnwalkableRulesGiveTheirStartAlone) {
    // A new entry here must be a rule that parses to its start alone. COUNT=3 is one because it
    // has no FREQ, and BYHOUR=24 because hours end at 23.
    for (const char* rule :
         {"RSCALE=HEBREW;FREQ=YEARLY", "FREQ=MONTHLY;BYMONTHDAY=32", "FREQ=YEARLY;BYMONTH=13",
          "FREQ=DAILY;BYHOUR=24", "FREQ=WEEKLY;BYDAY=XX", "FREQ=FORTNIGHTLY", "COUNT=3"}) {
        // The limit of 10 leaves room for further dates to show up. If the reader merely dropped
        // the bad BYMONTHDAY=32 and walked on monthly, the result would hold ten dates and not
        // one.
        Dates got = walk("20240305T100000", rule, 10);
        EXPECT_EQ(got, Dates{"20240305T100000"}) << rule;
    }
}

// A hostile rule (every second of every day of the year, each picked by
// BYSETPOS) stops at the work bound instead of running for hours.
TEST(Recur, ManyByPartsStopAtTheWorkBound) {
    // Inside this test the name seconds means this string and hides the std::chrono type.
    std::string minutes, seconds;
    for (int i = 0; i < 60; ++i) {
        // The comma goes before each number but the first, giving "0,1,2" and so on up to 59.
        minutes += (i ? "," : "") + std::to_string(i);
        seconds += (i ? "," : "") + std::to_string(i);
    }
    // No part names a day, so it comes from the start, the first of each month, as in the table's
    // BYMONTH=6,7 row. That makes 12 × 24 × 60 × 60 = 1,036,800 times a year.
    std::string rule =
        "FREQ=YEARLY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;BYHOUR=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,"
        "16,17,18,19,20,21,22,23;BYMINUTE=" +
        minutes + ";BYSECOND=" + seconds;
    RecurRule r = parse_recur(rule);
    // A rule reduced to its start would emit next to nothing and tell nothing about the bound, so
    // the test goes on only if this one is really walked.
    ASSERT_FALSE(r.start_only);
    // Up to the end of 9999 the rule would give more than eight billion times, so the window
    // cannot be what stops the walk early.
    long long start = frame_of("20240101T000000"), emitted = 0;
    bool whole = recur_walk(r, start, std::nullopt, start, frame_of("99991231T000000"), [&](long long) {
        ++emitted;
        // The callback never asks to stop, so an early end can come only from recur_walk itself.
        return true;
    });
    // A false result is how the walk reports that it was cut short. Without this check, a caller
    // could take a partial series for a full one.
    EXPECT_FALSE(whole);
    // The count may stay below the bound, since work can also be spent on times that are not
    // emitted; it must not exceed it.
    EXPECT_LE(emitted, RECUR_MAX_WORK);
    // A rule that never matches walks its years until the bound or the year 9999, quietly.
    RecurRule never = parse_recur("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30;BYSETPOS=1");
    // The counter is shared with the walk above and has to start again from zero.
    emitted = 0;
    // February has no 30th, so BYSETPOS=1 picks from an empty set in each year. The result is
    // ignored because both endings are accepted here: reaching the window's end or the work bound.
    recur_walk(never, start, std::nullopt, start, frame_of("99991231T000000"), [&](long long) {
        ++emitted;
        return true;
    });
    // Not even the start is emitted. That differs from the unwalkable rules above, which give
    // their start: this rule is valid and simply matches nothing.
    EXPECT_EQ(emitted, 0);
}

} // namespace
} // namespace tw
