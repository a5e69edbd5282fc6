/*
 * Checks a calendar reader from its smallest pieces up: joining folded lines, undoing text
 * escapes, reading date values, expanding recurrence rules, and then whole feeds, including very
 * large or extreme ones. Tables of cases feed one function each; the feed tests assemble calendar
 * text, run parse_ics with a day count and a fixed current time, and compare the start times that
 * come out with literal ISO times. The time zone of the process is the one piece of shared state
 * that tests change, so it is set before any call that converts UTC values and is put back at the
 * end of the scope.
 */
#include "feed/ics.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

namespace tw {
namespace {

using namespace std::chrono;
using Times = std::vector<LocalDateTime>;

// Reads both "2024-03-05T10:00" and the form with seconds. An unreadable literal throws instead of
// giving a default, so a typing error in a case cannot pass as a time. NOW is set through this
// function before main starts, where an exception would end the whole program rather than fail one
// test.
LocalDateTime T(const char* iso) {
    auto t = parse_iso(iso);
    if (!t)
        throw std::runtime_error(std::string("bad test time ") + iso);
    return *t;
}

// Keeps the order and any duplicates of its arguments. The results are compared as vectors, so a
// right set of times in the wrong order still fails.
Times times(std::initializer_list<const char*> isos) {
    Times out;
    for (const char* s : isos)
        out.push_back(T(s));
    return out;
}

// Takes lines without their endings and adds CRLF to each, so a folded line has to be passed with
// its own break inside. The lines stand inside a VCALENDAR but not inside an event: a case
// supplies its own BEGIN:VEVENT and END:VEVENT.
std::string ics(std::initializer_list<std::string_view> lines) {
    std::string out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (auto l : lines)
        out.append(l).append("\r\n");
    return out + "END:VCALENDAR\r\n";
}

// Drops everything but the local start, in the order parse_ics returned the occurrences, so that a
// whole result can be compared with times().
Times starts(const std::vector<IcsOccurrence>& occ) {
    Times out;
    for (auto& o : occ)
        out.push_back(o.start);
    return out;
}

// Used in failure messages only: turns a list into ISO times separated by spaces, and an empty
// list into an empty string.
std::string show(const Times& ts) {
    std::string out;
    for (auto t : ts)
        out += format_iso(t) + " ";
    return out;
}

// Local time of the process for one test; the previous zone comes back after it.
class ScopedTz {
public:
    // The member env_ has set TZ by the time the body runs; tzset() then makes the C library read
    // it. Without that call, conversions could go on using the zone read earlier.
    explicit ScopedTz(const char* tz) : env_("TZ", std::string(tz)) { tzset(); }

private:
    // Its destructor does the last step of the restoration. Members are destroyed in reverse order
    // of declaration, so env_ goes first and puts TZ back, and then tzset() reads the restored
    // value. Declared after env_, it would run while TZ still held the test's zone.
    struct Reset {
        ~Reset() { tzset(); }
    } reset_;
    test::ScopedEnv env_;
};

#ifdef _WIN32
// GTEST_SKIP returns from the function it stands in, so the macro belongs at the top of a test
// body, before any zone is set or checked.
#define NEEDS_ZONES() GTEST_SKIP() << "time zones by name need the tz database"
#else
// An expression without effect, so that the macro still takes its semicolon as a normal statement.
#define NEEDS_ZONES() (void)0
#endif

// ---- lines and values --------------------------------------------------------------

TEST(IcsUnfold, Table) {
    // A break followed by a space or tab joins two lines and takes exactly one of those characters
    // with it, so "Plan", break, two spaces, "ning" gives "Plan ning". CRLF, a lone CR and a lone
    // LF all end a line. A final break leaves an empty last line, empty text gives one empty line,
    // and a leading space on the very first line stays because there is nothing to join it to.
    struct Case {
        std::string_view text;
        std::vector<std::string> lines;
    } cases[] = {
        {"A\r\nB", {"A", "B"}},
        {"A\r\n B\r\n\tC", {"ABC"}},
        {"A\rB\nC\r\n", {"A", "B", "C", ""}},
        {"SUMMARY:Plan\r\n  ning", {"SUMMARY:Plan ning"}},
        {" X\r\nY", {" X", "Y"}},
        {"A\r\n\r\n B", {"A", "B"}},
        {"", {""}},
    };
    for (auto& c : cases)
        EXPECT_EQ(_ics_unfold(c.text), c.lines) << c.text;
}

TEST(IcsText, Table) {
    // Trimming comes after the escapes are undone: in "  padded \n " the escape first becomes a
    // line feed, which is then cut off with the spaces around it. Trimming first would leave that
    // line feed in the text. Unknown escapes and a lone backslash at the end are kept as they are,
    // and bytes outside ASCII pass through unchanged.
    struct Case {
        std::string_view in, out;
    } cases[] = {
        {"a\\,b\\;c\\nd", "a,b;c\nd"},
        {"x\\Ny", "x\ny"},
        {"C:\\\\temp", "C:\\temp"},
        {"a\\\\nb", "a\\\nb"}, // one replacement after another: an escaped backslash before n
        {"  padded \\n ", "padded"},
        {"keep \\x and \\", "keep \\x and \\"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (auto& c : cases)
        EXPECT_EQ(_ics_text(c.in), c.out) << c.in;
}

TEST(IcsDatetime, ReadsDatesAndLocalTimes) {
    // A date without a time becomes 09:00 on that day, whether or not VALUE=DATE is given, and
    // parameter names match in either case. A TZID that names no known zone does not make the
    // value fail: its wall time is taken as written.
    struct Case {
        std::string_view value, params;
        const char* expected;
    } cases[] = {
        {"20240305", ";VALUE=DATE", "2024-03-05T09:00:00"},
        {"20240305", ";value=date", "2024-03-05T09:00:00"},
        {"20240305", "", "2024-03-05T09:00:00"},
        {"20240305T140000", ";TZID=Nowhere/Unknown", "2024-03-05T14:00:00"},
        {" 20240305T140000 ", "", "2024-03-05T14:00:00"},
        {"20240305T140000", ";VALUE=DATE-TIME", "2024-03-05T14:00:00"},
        {"20240229T235959", "", "2024-02-29T23:59:59"},
    };
    for (auto& c : cases)
        EXPECT_EQ(_ics_datetime(c.value, c.params), T(c.expected)) << c.value << c.params;
}

TEST(IcsDatetime, RefusesWhatItCannotRead) {
    // Each value breaks one rule: too few digits, ISO punctuation, missing seconds, 30 February,
    // hour 25, month 13, year 0, or no date at all. Dates must exist in the calendar; 30 February
    // is refused, not rolled over into March.
    for (std::string_view v : {"2024030", "2024-03-05T14:00:00", "20240305T1400", "20240230T100000",
                               "20240305T250000", "20241305T100000", "00000101T000000", "", "garbage"})
        EXPECT_THROW(_ics_datetime(v, ""), IcsError) << v;
    // Declaring the value a date does not relax the check: seven digits are still refused.
    EXPECT_THROW(_ics_datetime("2024030", ";VALUE=DATE"), IcsError);
}

TEST(IcsDatetime, UtcValuesUseTheOffsetOfTheirOwnInstant) {
    NEEDS_ZONES();
    // Winter and summer rows stand in pairs because one fixed offset could satisfy only one of
    // them. Noon UTC in Berlin is 13:00 in January, at one hour ahead, but 14:00 in July, at two.
    // New York moves the same way, from 07:00 to 08:00.
    struct Case {
        const char* tz;
        std::string_view value;
        const char* expected;
    } cases[] = {
        {"Asia/Karachi", "20240305T140000Z", "2024-03-05T19:00:00"},
        {"Europe/Berlin", "20240115T120000Z", "2024-01-15T13:00:00"},
        {"Europe/Berlin", "20240715T120000Z", "2024-07-15T14:00:00"},
        {"America/New_York", "20240115T120000Z", "2024-01-15T07:00:00"},
        {"America/New_York", "20240715T120000Z", "2024-07-15T08:00:00"},
    };
    for (auto& c : cases) {
        // Lives for one pass of the loop, so the previous zone is back before the next row sets
        // its own.
        ScopedTz tz(c.tz);
        EXPECT_EQ(_ics_datetime(c.value, ""), T(c.expected)) << c.tz << " " << c.value;
    }
}

// ---- recurrence rules ------------------------------------------------------------------

TEST(RruleDates, Table) {
    // The rows fix how far a rule may be wrong before it stops working. An INTERVAL that is zero,
    // negative or unreadable acts as 1; a COUNT of zero or an unreadable one sets no limit; an
    // unreadable UNTIL sets no end. A missing FREQ, or an unreadable ordinal in a monthly BYDAY,
    // leaves just the start.
    struct Case {
        const char* name;
        // Supplies the time of day and, where the rule names no day, the day to repeat. Months or
        // years without that day are skipped, not shortened: from 31 January a monthly rule goes
        // on to 31 March, and COUNT=3 ends on 31 May because February and April use up none of it.
        const char* start;
        // Ordinals depend on the frequency: a weekly rule drops them, so 1MO means MO, while a
        // monthly rule counts them within the month, from its end when negative. BYSETPOS picks
        // from the combined days of a period: for TU,WE with position 1, April 2024 gives Tuesday
        // the 2nd and May gives Wednesday the 1st.
        std::string_view rule;
        // Inclusive: an occurrence exactly on the horizon is listed, as in the weekly row that
        // ends on 2024-03-20T10:00.
        const char* horizon;
        // Removed after counting, so an excluded date still uses up COUNT: four daily dates from 5
        // March run to the 8th, and excluding the 6th leaves three without adding the 9th. A match
        // must be exact; 10:00:01 does not remove an occurrence at 10:00.
        Times exdates;
        // The start is not listed just for being the start. A daily rule on MO,FR from Tuesday 5
        // March begins with Friday the 8th, and a sixth Tuesday, which no month has, gives an
        // empty list.
        Times expected;
    } cases[] = {
        {"every twelve hours",
         "2024-03-05T10:00",
         "FREQ=HOURLY;INTERVAL=12;COUNT=3",
         "2024-03-10T00:00",
         {},
         times({"2024-03-05T10:00", "2024-03-05T22:00", "2024-03-06T10:00"})},
        {"no FREQ: the start alone",
         "2024-03-05T10:00",
         "COUNT=3",
         "2024-03-10T00:00",
         {},
         times({"2024-03-05T10:00"})},
        {"weekly by day from a Wednesday",
         "2024-03-06T10:00",
         "FREQ=WEEKLY;BYDAY=MO,WE",
         "2024-03-20T10:00",
         {},
         times({"2024-03-06T10:00", "2024-03-11T10:00", "2024-03-13T10:00", "2024-03-18T10:00",
                "2024-03-20T10:00"})},
        {"weekly by day, every second week",
         "2024-03-06T10:00",
         "FREQ=WEEKLY;BYDAY=MO,WE;INTERVAL=2",
         "2024-03-20T10:00",
         {},
         times({"2024-03-06T10:00", "2024-03-18T10:00", "2024-03-20T10:00"})},
        {"weekly by day, ordinals dropped",
         "2024-03-06T10:00",
         "FREQ=WEEKLY;BYDAY=1MO,-1WE,XX",
         "2024-03-13T10:00",
         {},
         times({"2024-03-06T10:00", "2024-03-11T10:00", "2024-03-13T10:00"})},
        {"weekly without days",
         "2024-03-06T10:00",
         "freq=weekly;interval=2",
         "2024-04-03T10:00",
         {},
         times({"2024-03-06T10:00", "2024-03-20T10:00", "2024-04-03T10:00"})},
        {"COUNT=0 is no limit",
         "2024-03-05T10:00",
         "FREQ=DAILY;COUNT=0",
         "2024-03-08T10:00",
         {},
         times({"2024-03-05T10:00", "2024-03-06T10:00", "2024-03-07T10:00", "2024-03-08T10:00"})},
        {"INTERVAL=0 acts as 1",
         "2024-03-05T10:00",
         "FREQ=DAILY;INTERVAL=0",
         "2024-03-07T10:00",
         {},
         times({"2024-03-05T10:00", "2024-03-06T10:00", "2024-03-07T10:00"})},
        {"INTERVAL=-2 acts as 1",
         "2024-03-05T10:00",
         "FREQ=DAILY;INTERVAL=-2",
         "2024-03-07T10:00",
         {},
         times({"2024-03-05T10:00", "2024-03-06T10:00", "2024-03-07T10:00"})},
        {"unreadable INTERVAL acts as 1",
         "2024-03-05T10:00",
         "FREQ=DAILY;INTERVAL=two",
         "2024-03-06T10:00",
         {},
         times({"2024-03-05T10:00", "2024-03-06T10:00"})},
        {"unreadable COUNT is no count",
         "2024-03-05T10:00",
         "FREQ=DAILY;COUNT=-1",
         "2024-03-07T10:00",
         {},
         times({"2024-03-05T10:00", "2024-03-06T10:00", "2024-03-07T10:00"})},
        {"UNTIL keeps the occurrence on it",
         "2024-03-05T10:00",
         "FREQ=DAILY;UNTIL=20240307T100000",
         "2024-03-20T00:00",
         {},
         times({"2024-03-05T10:00", "2024-03-06T10:00", "2024-03-07T10:00"})},
        {"UNTIL a second earlier drops it",
         "2024-03-05T10:00",
         "FREQ=DAILY;UNTIL=20240307T095959",
         "2024-03-20T00:00",
         {},
         times({"2024-03-05T10:00", "2024-03-06T10:00"})},
        {"unreadable UNTIL is no end",
         "2024-03-05T10:00",
         "FREQ=DAILY;UNTIL=soon",
         "2024-03-06T10:00",
         {},
         times({"2024-03-05T10:00", "2024-03-06T10:00"})},
        {"bare-date UNTIL ends at the end of that day",
         "2024-03-05T10:00",
         "FREQ=DAILY;UNTIL=20240307",
         "2024-03-20T00:00",
         {},
         times({"2024-03-05T10:00", "2024-03-06T10:00", "2024-03-07T10:00"})},
        {"bare-date UNTIL keeps a late occurrence on that day",
         "2024-03-05T23:30",
         "FREQ=DAILY;UNTIL=20240306",
         "2024-03-20T00:00",
         {},
         times({"2024-03-05T23:30", "2024-03-06T23:30"})},
        {"an excluded date goes, exact to the second", "2024-03-05T10:00", "FREQ=DAILY", "2024-03-07T10:00",
         times({"2024-03-06T10:00", "2024-03-07T10:00:01"}), times({"2024-03-05T10:00", "2024-03-07T10:00"})},
        {"COUNT counts the excluded date too", "2024-03-05T10:00", "FREQ=DAILY;COUNT=4", "2024-03-20T00:00",
         times({"2024-03-06T10:00"}), times({"2024-03-05T10:00", "2024-03-07T10:00", "2024-03-08T10:00"})},
        {"COUNT with days listed", "2024-03-06T10:00", "FREQ=WEEKLY;BYDAY=MO,WE;COUNT=3", "2024-04-30T00:00",
         times({"2024-03-11T10:00"}), times({"2024-03-06T10:00", "2024-03-13T10:00"})},
        {"daily on listed weekdays",
         "2024-03-05T10:00",
         "FREQ=DAILY;BYDAY=MO,FR",
         "2024-03-12T10:00",
         {},
         times({"2024-03-08T10:00", "2024-03-11T10:00"})},
        {"monthly from the 31st skips shorter months",
         "2024-01-31T10:00",
         "FREQ=MONTHLY",
         "2024-08-01T00:00",
         {},
         times({"2024-01-31T10:00", "2024-03-31T10:00", "2024-05-31T10:00", "2024-07-31T10:00"})},
        {"monthly COUNT counts only real dates",
         "2024-01-31T10:00",
         "FREQ=MONTHLY;COUNT=3",
         "2025-01-01T00:00",
         {},
         times({"2024-01-31T10:00", "2024-03-31T10:00", "2024-05-31T10:00"})},
        {"monthly from the 30th skips February",
         "2024-01-30T10:00",
         "FREQ=MONTHLY",
         "2024-04-01T00:00",
         {},
         times({"2024-01-30T10:00", "2024-03-30T10:00"})},
        {"monthly on the second Tuesday",
         "2024-03-12T18:00",
         "FREQ=MONTHLY;BYDAY=2TU",
         "2024-06-01T00:00",
         {},
         times({"2024-03-12T18:00", "2024-04-09T18:00", "2024-05-14T18:00"})},
        {"monthly on the last Friday",
         "2024-03-29T18:00",
         "FREQ=MONTHLY;BYDAY=-1FR",
         "2024-06-01T00:00",
         {},
         times({"2024-03-29T18:00", "2024-04-26T18:00", "2024-05-31T18:00"})},
        {"monthly on every Tuesday",
         "2024-03-05T08:00",
         "FREQ=MONTHLY;BYDAY=TU",
         "2024-03-31T00:00",
         {},
         times({"2024-03-05T08:00", "2024-03-12T08:00", "2024-03-19T08:00", "2024-03-26T08:00"})},
        {"monthly on a fifth Monday",
         "2024-04-29T08:00",
         "FREQ=MONTHLY;BYDAY=+5MO",
         "2025-01-01T00:00",
         {},
         times({"2024-04-29T08:00", "2024-07-29T08:00", "2024-09-30T08:00", "2024-12-30T08:00"})},
        {"monthly by day: days before the start are not taken",
         "2024-03-20T08:00",
         "FREQ=MONTHLY;BYDAY=1MO,-1MO",
         "2024-04-30T00:00",
         {},
         times({"2024-03-25T08:00", "2024-04-01T08:00", "2024-04-29T08:00"})},
        {"monthly, an ordinal past any month",
         "2024-03-05T08:00",
         "FREQ=MONTHLY;BYDAY=6TU",
         "2024-12-31T00:00",
         {},
         {}},
        {"monthly, an unreadable ordinal: the start alone",
         "2024-03-05T08:00",
         "FREQ=MONTHLY;BYDAY=XTU",
         "2024-12-31T00:00",
         {},
         times({"2024-03-05T08:00"})},
        {"monthly by day of the month",
         "2024-03-05T08:00",
         "FREQ=MONTHLY;BYMONTHDAY=5,20",
         "2024-04-30T00:00",
         {},
         times({"2024-03-05T08:00", "2024-03-20T08:00", "2024-04-05T08:00", "2024-04-20T08:00"})},
        {"the first Tuesday or Wednesday of the month",
         "2024-03-05T08:00",
         "FREQ=MONTHLY;BYDAY=TU,WE;BYSETPOS=1",
         "2024-05-31T00:00",
         {},
         times({"2024-03-05T08:00", "2024-04-02T08:00", "2024-05-01T08:00"})},
        {"yearly in two months",
         "2024-03-05T08:00",
         "FREQ=YEARLY;BYMONTH=3,9",
         "2025-12-31T00:00",
         {},
         times({"2024-03-05T08:00", "2024-09-05T08:00", "2025-03-05T08:00", "2025-09-05T08:00"})},
        {"daily at two hours",
         "2024-03-05T08:00",
         "FREQ=DAILY;BYHOUR=8,20",
         "2024-03-07T00:00",
         {},
         times({"2024-03-05T08:00", "2024-03-05T20:00", "2024-03-06T08:00", "2024-03-06T20:00"})},
        {"yearly on every Tuesday",
         "2024-03-05T08:00",
         "FREQ=YEARLY;BYDAY=TU",
         "2024-03-20T00:00",
         {},
         times({"2024-03-05T08:00", "2024-03-12T08:00", "2024-03-19T08:00"})},
        {"yearly",
         "2024-03-05T08:00",
         "FREQ=YEARLY;INTERVAL=2",
         "2028-03-05T08:00",
         {},
         times({"2024-03-05T08:00", "2026-03-05T08:00", "2028-03-05T08:00"})},
        {"yearly from 29 February skips common years",
         "2024-02-29T08:00",
         "FREQ=YEARLY",
         "2032-03-01T00:00",
         {},
         times({"2024-02-29T08:00", "2028-02-29T08:00", "2032-02-29T08:00"})},
        {"yearly from 29 February, COUNT counts real dates",
         "2024-02-29T08:00",
         "FREQ=YEARLY;COUNT=2",
         "2040-03-01T00:00",
         {},
         times({"2024-02-29T08:00", "2028-02-29T08:00"})},
        {"yearly from 29 February over 1900 and 2000",
         "1896-02-29T08:00",
         "FREQ=YEARLY;INTERVAL=4",
         "2004-03-01T00:00",
         {},
         times({"1896-02-29T08:00", "1904-02-29T08:00", "1908-02-29T08:00", "1912-02-29T08:00",
                "1916-02-29T08:00", "1920-02-29T08:00", "1924-02-29T08:00", "1928-02-29T08:00",
                "1932-02-29T08:00", "1936-02-29T08:00", "1940-02-29T08:00", "1944-02-29T08:00",
                "1948-02-29T08:00", "1952-02-29T08:00", "1956-02-29T08:00", "1960-02-29T08:00",
                "1964-02-29T08:00", "1968-02-29T08:00", "1972-02-29T08:00", "1976-02-29T08:00",
                "1980-02-29T08:00", "1984-02-29T08:00", "1988-02-29T08:00", "1992-02-29T08:00",
                "1996-02-29T08:00", "2000-02-29T08:00", "2004-02-29T08:00"})},
        {"a start past the horizon", "2024-03-05T08:00", "FREQ=DAILY", "2024-03-01T00:00", {}, {}},
        {"UNTIL before the start",
         "2024-03-05T08:00",
         "FREQ=DAILY;UNTIL=20240301T000000",
         "2024-03-20T00:00",
         {},
         {}},
    };
    for (auto& c : cases) {
        // This form of the call takes no window start, so the list begins with the first
        // occurrence of the rule. A bare-date UNTIL is read here as the end of its day, unlike a
        // bare DTSTART, which means 09:00; that is why the 23:30 occurrence on the UNTIL day
        // stays.
        Times got = _rrule_dates(T(c.start), c.rule, T(c.horizon), c.exdates);
        EXPECT_EQ(got, c.expected) << c.name << ": " << show(got);
    }
}

// Fast-forwarding to the window gives exactly what stepping from the start gives,
// COUNT included.
TEST(RruleDates, FastForwardAgreesWithSteppingFromTheStart) {
    // Old starts, intervals above 1 and days missing from some periods are mixed here because a
    // jump that counts periods instead of real dates goes wrong on them. From 1804-02-29, for
    // example, a yearly rule has no date in 1900.
    struct Case {
        const char* start;
        std::string_view rule;
        // Rows that give only a start and a rule use this window; the sparse rules bring their
        // own, long enough to hold at least three occurrences.
        const char* from = "2024-03-01T00:00";
        const char* horizon = "2024-06-01T00:00";
    } cases[] = {
        {"2022-06-01T07:15", "FREQ=DAILY"},
        {"2019-12-30T07:15", "FREQ=DAILY;INTERVAL=3"},
        {"2021-02-03T07:15", "FREQ=DAILY;BYDAY=MO,WE,FR;INTERVAL=2"},
        {"2010-01-07T07:15", "FREQ=WEEKLY;INTERVAL=3"},
        {"2015-05-05T07:15", "FREQ=WEEKLY;BYDAY=TU,TH,SA;INTERVAL=2"},
        {"1990-01-31T07:15", "FREQ=MONTHLY", "2024-03-01T00:00", "2024-08-01T00:00"},
        {"2000-02-29T07:15", "FREQ=MONTHLY"},
        {"1800-03-31T07:15", "FREQ=MONTHLY;BYDAY=5FR,-1MO;INTERVAL=5", "2024-01-01T00:00",
         "2025-06-01T00:00"},
        {"1990-01-10T07:15", "FREQ=MONTHLY;BYDAY=WE;INTERVAL=7", "2024-01-01T00:00", "2025-06-01T00:00"},
        {"1000-01-05T07:15", "FREQ=MONTHLY;BYDAY=SU,5FR;INTERVAL=400", "2030-01-01T00:00",
         "2034-01-01T00:00"},
        {"1804-02-29T07:15", "FREQ=YEARLY", "2000-01-01T00:00", "2030-01-01T00:00"},
        {"1600-02-29T07:15", "FREQ=YEARLY;INTERVAL=3", "1950-01-01T00:00", "2030-01-01T00:00"},
        {"1200-02-29T07:15", "FREQ=YEARLY;INTERVAL=4", "1990-01-01T00:00", "2030-01-01T00:00"},
    };
    for (auto& c : cases) {
        LocalDateTime from = T(c.from), horizon = T(c.horizon);
        // The expansion from the start is the reference. The loop below cuts it to the window,
        // keeping an occurrence exactly at from.
        Times full = _rrule_dates(T(c.start), c.rule, horizon, {});
        Times tail;
        for (auto t : full)
            if (t >= from)
                tail.push_back(t);
        // Guards the iterator arithmetic below, which takes three elements from tail, and keeps a
        // row from passing with two empty lists. A failure here ends the test, so later rows are
        // not run.
        ASSERT_GE(tail.size(), 3u) << c.rule << " (the full expansion must reach the window)";
        EXPECT_EQ(_rrule_dates(IcsTime{T(c.start), false}, c.rule, horizon, {}, from), tail) << c.rule;

        // A COUNT that ends three occurrences into the window.
        size_t before = full.size() - tail.size();
        // For the yearly rule from 1804-02-29, 48 real dates lie before 2000: 49 years divisible
        // by four, less 1900. The rule becomes COUNT=51 and must end with 2000, 2004 and 2008. A
        // jump that counted 1900 as used would end one date early.
        std::string counted = std::string(c.rule) + ";COUNT=" + std::to_string(before + 3);
        Times three(tail.begin(), tail.begin() + 3);
        EXPECT_EQ(_rrule_dates(IcsTime{T(c.start), false}, counted, horizon, {}, from), three) << counted;
        // Stepping through the same counted rule also returns the dates before the window, so only
        // its last three are compared.
        Times stepped = _rrule_dates(T(c.start), counted, horizon, {});
        EXPECT_EQ(Times(stepped.end() - 3, stepped.end()), three) << counted;
    }
}

// ---- reading whole feeds ------------------------------------------------------------------

const LocalDateTime NOW = T("2024-03-05T09:00:00");

TEST(ParseIcs, ReadsTheFieldsOfAnEvent) {
    // The UID loses the spaces around it, and the escapes in the other texts are undone. DTEND is
    // present to show that it does not disturb the start.
    auto occ = parse_ics(
        ics({"BEGIN:VEVENT", "UID: abc-1 ", "SUMMARY:Plan\\, review", "DESCRIPTION:Line 1\\nLine 2",
             "LOCATION:Room 4\\; east", "DTSTART:20240305T140000", "DTEND:20240305T150000", "END:VEVENT"}),
        60, NOW);
    // An ASSERT, not an EXPECT: a wrong size ends the test here, before occ[0] is read from a list
    // that may be empty.
    ASSERT_EQ(occ.size(), 1u);
    EXPECT_EQ(occ[0].uid(), "abc-1");
    EXPECT_EQ(occ[0].title(), "Plan, review");
    EXPECT_EQ(occ[0].details(), "Line 1\nLine 2");
    EXPECT_EQ(occ[0].location(), "Room 4; east");
    EXPECT_EQ(occ[0].start, T("2024-03-05T14:00"));
}

TEST(ParseIcs, WindowEnds) {
    // Both ends are inclusive. With now at 09:00:00 on 5 March the window opens at 08:58:00, and
    // 60 days later it closes at 09:00:00 on 4 May; one second outside either end is dropped.
    struct Case {
        const char* start;
        bool listed;
    } cases[] = {
        {"20240305T085800", true},  // exactly 2 minutes before now
        {"20240305T085759", false}, // 2 minutes and 1 second before
        {"20240504T090000", true},  // exactly at the horizon (60 days)
        {"20240504T090001", false},
    };
    for (auto& c : cases) {
        std::string dt = std::string("DTSTART:") + c.start;
        auto occ = parse_ics(ics({"BEGIN:VEVENT", "UID:x", dt, "END:VEVENT"}), 60, NOW);
        EXPECT_EQ(occ.size(), c.listed ? 1u : 0u) << c.start;
    }
    // With zero days the window closes at now itself, so the next day's event is out. With one day
    // the same event falls exactly on the horizon and is in.
    EXPECT_EQ(parse_ics(ics({"BEGIN:VEVENT", "DTSTART:20240306T090000", "END:VEVENT"}), 0, NOW).size(), 0u);
    EXPECT_EQ(parse_ics(ics({"BEGIN:VEVENT", "DTSTART:20240306T090000", "END:VEVENT"}), 1, NOW).size(), 1u);
}

TEST(ParseIcs, EventsThatYieldNothingOrKeepTheirStart) {
    // Where a property is repeated, the rule depends on which one it is: a later readable DTSTART
    // replaces an earlier one and an unreadable one changes nothing, while a cancellation holds
    // even if a later STATUS says CONFIRMED. An event counts only once its END:VEVENT is reached.
    struct Case {
        const char* name;
        std::vector<std::string_view> lines;
        // In the all-day series DTSTART and EXDATE both become 09:00, which is what lets the exact
        // match remove 7 March. In the last row, COUNT=5 gives 6 to 10 March, and the two EXDATE
        // lines take out the 7th and the 9th although "bad" stands between them.
        Times expected;
    } cases[] = {
        {"cancelled", {"BEGIN:VEVENT", "DTSTART:20240306T100000", "STATUS:CANCELLED", "END:VEVENT"}, {}},
        {"cancelled before a later status",
         {"BEGIN:VEVENT", "status: cancelled ", "DTSTART:20240306T100000", "STATUS:CONFIRMED", "END:VEVENT"},
         {}},
        {"cancelled series",
         {"BEGIN:VEVENT", "DTSTART:20240306T100000", "RRULE:FREQ=DAILY", "STATUS:CANCELLED", "END:VEVENT"},
         {}},
        {"bare date without VALUE=DATE",
         {"BEGIN:VEVENT", "DTSTART:20240306", "END:VEVENT"},
         times({"2024-03-06T09:00"})},
        {"all-day at 09:00",
         {"BEGIN:VEVENT", "DTSTART;VALUE=DATE:20240306", "END:VEVENT"},
         times({"2024-03-06T09:00"})},
        {"unreadable start after a good one keeps the good one",
         {"BEGIN:VEVENT", "DTSTART:20240306T100000", "DTSTART:tomorrow", "END:VEVENT"},
         times({"2024-03-06T10:00"})},
        {"the later start wins",
         {"BEGIN:VEVENT", "DTSTART:20240306T100000", "DTSTART:20240307T100000", "END:VEVENT"},
         times({"2024-03-07T10:00"})},
        {"no END", {"BEGIN:VEVENT", "DTSTART:20240306T100000"}, {}},
        {"a new BEGIN drops the unfinished event",
         {"BEGIN:VEVENT", "DTSTART:20240306T100000", "BEGIN:VEVENT", "UID:second", "END:VEVENT"},
         {}},
        {"lines outside events are ignored", {"DTSTART:20240306T100000", "BEGIN:VEVENT", "END:VEVENT"}, {}},
        {"a quoted parameter may hold a colon and a semicolon",
         {"BEGIN:VEVENT", "DTSTART;X-NOTE=\"a:b;c\":20240306T100000", "END:VEVENT"},
         times({"2024-03-06T10:00"})},
        {"all-day series with an all-day excluded date",
         {"BEGIN:VEVENT", "DTSTART;VALUE=DATE:20240306", "RRULE:FREQ=DAILY;COUNT=3",
          "EXDATE;VALUE=DATE:20240307", "END:VEVENT"},
         times({"2024-03-06T09:00", "2024-03-08T09:00"})},
        {"EXDATE lines add up, bad pieces are skipped",
         {"BEGIN:VEVENT", "DTSTART:20240306T100000", "RRULE:FREQ=DAILY;COUNT=5", "EXDATE:20240307T100000,bad",
          "EXDATE:20240309T100000", "END:VEVENT"},
         times({"2024-03-06T10:00", "2024-03-08T10:00", "2024-03-10T10:00"})},
    };
    for (auto& c : cases) {
        // Built by hand because ics() takes only a braced list. No END:VCALENDAR is added, so the
        // rows also show that the text may simply stop after the event.
        std::string text = "BEGIN:VCALENDAR\r\n";
        for (auto l : c.lines)
            text.append(l).append("\r\n");
        EXPECT_EQ(starts(parse_ics(text, 60, NOW)), c.expected) << c.name;
    }
}

TEST(ParseIcs, AQuotedParameterValueMayHoldAColon) {
    // The first colon outside quotes ends the parameters, and later ones belong to the value.
    // Splitting at the first colon of all would cut inside "cid:part1"; splitting at the last
    // would lose "Hello".
    auto occ = parse_ics(ics({"BEGIN:VEVENT", "DTSTART:20240306T100000",
                              "DESCRIPTION;ALTREP=\"cid:part1\":Hello: world", "END:VEVENT"}),
                         60, NOW);
    ASSERT_EQ(occ.size(), 1u);
    EXPECT_EQ(occ[0].details(), "Hello: world");
}

TEST(ParseIcs, EventsInTextOrderAndEachByStart) {
    // Occurrences are not merged by time across events: both of b's dates in March come before
    // a's, although a's is the earliest. A caller that wants one timeline has to sort the result.
    auto occ =
        parse_ics(ics({"BEGIN:VEVENT", "UID:b", "DTSTART:20240310T100000", "RRULE:FREQ=DAILY;COUNT=2",
                       "END:VEVENT", "BEGIN:VEVENT", "UID:a", "DTSTART:20240306T100000", "END:VEVENT"}),
                  60, NOW);
    ASSERT_EQ(occ.size(), 3u);
    EXPECT_EQ(occ[0].uid(), "b");
    EXPECT_EQ(occ[1].uid(), "b");
    EXPECT_EQ(occ[2].uid(), "a");
    EXPECT_LT(occ[0].start, occ[1].start);
    EXPECT_EQ(occ[0].event.get(), occ[1].event.get()); // one copy of the texts per event
}

// A reminder nested in the event carries its own DESCRIPTION: the event keeps its own.
TEST(ParseIcs, NestedComponentsLeaveTheEventsFieldsAlone) {
    // The STATUS:CANCELLED two levels down would empty the result if it reached the event.
    // LOCATION stands after END:VALARM to show that the reader returns to the event's own level
    // once both inner components are closed.
    auto occ = parse_ics(ics({"BEGIN:VEVENT", "UID:m", "SUMMARY:Budget", "DESCRIPTION:Agenda: numbers",
                              "DTSTART:20240306T100000", "BEGIN:VALARM", "ACTION:DISPLAY",
                              "DESCRIPTION:This is an event reminder", "SUMMARY:Reminder",
                              "TRIGGER:-P0DT0H10M0S", "BEGIN:X-INNER", "STATUS:CANCELLED", "END:X-INNER",
                              "END:VALARM", "LOCATION:Room 2", "END:VEVENT"}),
                         60, NOW);
    ASSERT_EQ(occ.size(), 1u);
    EXPECT_EQ(occ[0].title(), "Budget");
    EXPECT_EQ(occ[0].details(), "Agenda: numbers");
    EXPECT_EQ(occ[0].location(), "Room 2");
}

// A moved occurrence is published as its own event with RECURRENCE-ID: it replaces
// the series' occurrence at that time.
TEST(ParseIcs, AMovedOccurrenceReplacesTheSeriesOne) {
    // The series gives 6, 13 and 20 March. The event with RECURRENCE-ID takes away the 13th and
    // adds its own start on the 14th at 15:00. The replaced date still counts toward COUNT=3, so
    // no 27 March appears. A match needs the UID as well as the time, which is why the event
    // "other" survives on 13 March.
    auto occ =
        parse_ics(ics({"BEGIN:VEVENT", "UID:weekly-1", "SUMMARY:Standup", "DTSTART:20240306T100000",
                       "RRULE:FREQ=WEEKLY;COUNT=3", "END:VEVENT", "BEGIN:VEVENT", "UID:weekly-1",
                       "SUMMARY:Standup (moved)", "RECURRENCE-ID:20240313T100000", "DTSTART:20240314T150000",
                       "END:VEVENT", "BEGIN:VEVENT", "UID:other", "DTSTART:20240313T100000", "END:VEVENT"}),
                  60, NOW);
    ASSERT_EQ(occ.size(), 4u);
    // The two remaining series dates come first and the moved one third, in the order of the
    // events in the text rather than at the place of the date it replaces.
    EXPECT_EQ(starts({occ[0], occ[1]}), times({"2024-03-06T10:00", "2024-03-20T10:00"}));
    EXPECT_EQ(occ[2].title(), "Standup (moved)");
    EXPECT_EQ(occ[2].start, T("2024-03-14T15:00"));
    EXPECT_EQ(occ[3].uid(), "other"); // another event at that time stays
}

TEST(ParseIcs, ACancelledOccurrenceRemovesTheSeriesOne) {
    // The cancellation comes before the series in the text, so replacements cannot be applied
    // while reading on; they have to be matched once the events are known. The unknown zone in
    // RECURRENCE-ID falls back to the wall time, which then equals the series' 10:00 on 7 March.
    // The cancelled event adds no start of its own.
    auto occ = parse_ics(ics({"BEGIN:VEVENT", "UID:c", "RECURRENCE-ID;TZID=Nowhere/Unknown:20240307T100000",
                              "DTSTART:20240307T100000", "STATUS:CANCELLED", "END:VEVENT", "BEGIN:VEVENT",
                              "UID:c", "DTSTART:20240306T100000", "RRULE:FREQ=DAILY;COUNT=3", "END:VEVENT"}),
                         60, NOW);
    EXPECT_EQ(starts(occ), times({"2024-03-06T10:00", "2024-03-08T10:00"}));
}

TEST(ParseIcs, ADailySeriesBegunYearsAgoStillFillsTheWindow) {
    auto occ = parse_ics(
        ics({"BEGIN:VEVENT", "UID:pills", "DTSTART:20210301T080000", "RRULE:FREQ=DAILY", "END:VEVENT"}), 60,
        NOW);
    // The 08:00 dose on 5 March is already before the window's opening at 08:58, so the list
    // starts on the 6th: 26 days in March, 30 in April and 4 in May make 60.
    ASSERT_EQ(occ.size(), 60u);
    EXPECT_EQ(occ.front().start, T("2024-03-06T08:00"));
    EXPECT_EQ(occ.back().start, T("2024-05-04T08:00"));
}

TEST(ParseIcs, AWeeklySeriesBegunYearsAgoWithCountEndsWhereItsCountSays) {
    // 2023-03-06 + 52 weeks = 2024-03-04: COUNT=54 ends on 2024-03-11.
    auto occ = parse_ics(
        ics({"BEGIN:VEVENT", "DTSTART:20230306T100000", "RRULE:FREQ=WEEKLY;COUNT=54", "END:VEVENT"}), 60,
        NOW);
    // The 53rd date, 4 March, is before the window and the 54th is the last one, so exactly one
    // remains.
    EXPECT_EQ(starts(occ), times({"2024-03-11T10:00"}));
}

// A weekly meeting published in UTC rings at the same UTC time on both sides of a
// daylight-saving change, wherever the machine is.
TEST(ParseIcs, UtcSeriesAcrossDaylightSavingChanges) {
    NEEDS_ZONES();
    struct Case {
        const char* tz;
        Times expected;
    } cases[] = {
        {"Europe/Berlin",
         times({"2024-03-11T10:00", "2024-03-18T10:00", "2024-03-25T10:00", "2024-04-01T11:00"})},
        {"America/New_York",
         times({"2024-03-11T05:00", "2024-03-18T05:00", "2024-03-25T05:00", "2024-04-01T05:00"})},
    };
    // The series runs at 09:00 UTC. Berlin shows 10:00 until its clocks change on 31 March and
    // 11:00 on 1 April; New York has already changed on 10 March and stays at 05:00. Expanding in
    // local time instead would keep Berlin at 10:00 on 1 April.
    for (auto& c : cases) {
        ScopedTz tz(c.tz);
        auto occ = parse_ics(ics({"BEGIN:VEVENT", "UID:w", "DTSTART:20240226T090000Z", "RRULE:FREQ=WEEKLY",
                                  "EXDATE:20240304T090000Z", "END:VEVENT"}),
                             30, T("2024-03-05T09:00"));
        EXPECT_EQ(starts(occ), c.expected) << c.tz << ": " << show(starts(occ));
    }
    // The same in New York across its own change (10 March).
    ScopedTz tz("America/New_York");
    // 15:00 UTC is 10:00 in New York up to 4 March and 11:00 from 11 March. The 30 days would also
    // hold 25 March, so it is COUNT=4, not the horizon, that ends the list on the 18th.
    auto occ = parse_ics(
        ics({"BEGIN:VEVENT", "DTSTART:20240226T150000Z", "RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=4", "END:VEVENT"}),
        30, T("2024-02-26T00:00"));
    EXPECT_EQ(starts(occ),
              times({"2024-02-26T10:00", "2024-03-04T10:00", "2024-03-11T11:00", "2024-03-18T11:00"}));
}

TEST(ParseIcs, LocalSeriesKeepTheirWallTimeAcrossDaylightSavingChanges) {
    NEEDS_ZONES();
    ScopedTz tz("Europe/Berlin");
    // The counterpart of the UTC series: a start with local time stays at 10:00 on the clock while
    // its UTC instant moves by an hour. UNTIL is in UTC here and means 02:00 in Berlin on 2 April,
    // late enough to keep 1 April and early enough to drop the 8th.
    auto occ = parse_ics(ics({"BEGIN:VEVENT", "DTSTART;TZID=Europe/Berlin:20240318T100000",
                              "RRULE:FREQ=WEEKLY;UNTIL=20240402T000000Z", "END:VEVENT"}),
                         60, NOW);
    EXPECT_EQ(starts(occ), times({"2024-03-18T10:00", "2024-03-25T10:00", "2024-04-01T10:00"}));
}

TEST(ParseIcs, AWindowThatCannotBeRepresentedIsAnError) {
    std::string text = ics({"BEGIN:VEVENT", "DTSTART:20240306T100000", "END:VEVENT"});
    // Three million days is over 8,200 years, which takes the horizon past year 9999; a million
    // days back ends before year 1. Both must give an IcsError instead of a wrapped date. A
    // horizon only five days back can be represented and simply gives an empty window.
    EXPECT_THROW(parse_ics(text, 3'000'000, NOW), IcsError);
    EXPECT_THROW(parse_ics(text, -1'000'000, NOW), IcsError);
    EXPECT_EQ(parse_ics(text, -5, NOW).size(), 0u);
}

// ---- hostile text ---------------------------------------------------------------------------

TEST(ParseIcsHostile, RulesThatReachTheEndOfTheDateRangeEndQuietly) {
    // Huge numbers must keep their meaning without overflowing. The 26-digit INTERVAL gives one
    // occurrence, the start; had it been treated as unreadable and read as 1, there would be 59.
    // Likewise a COUNT of 10^30 leaves the series running through the whole window.
    struct Case {
        const char* name;
        std::vector<std::string_view> lines;
        // A daily series at 10:00 that is already running gives 60: 27 days from 5 March, 30 in
        // April and 3 in May, since 10:00 on 4 May is past the 09:00 horizon. Beginning on 6 March
        // it gives 59, and a weekly one from that day gives 9.
        size_t expected;
    } cases[] = {
        {"enormous INTERVAL",
         {"DTSTART:20240306T100000", "RRULE:FREQ=DAILY;INTERVAL=99999999999999999999999999"},
         1},
        {"enormous weekly INTERVAL with days",
         {"DTSTART:20240306T100000", "RRULE:FREQ=WEEKLY;BYDAY=MO,WE;INTERVAL=4000000000"},
         1},
        {"enormous monthly INTERVAL",
         {"DTSTART:20240306T100000", "RRULE:FREQ=MONTHLY;INTERVAL=4000000000"},
         1},
        {"enormous yearly INTERVAL", {"DTSTART:20240306T100000", "RRULE:FREQ=YEARLY;INTERVAL=4000000000"}, 1},
        {"INTERVAL=999999999", {"DTSTART:20240306T100000", "RRULE:FREQ=HOURLY;INTERVAL=999999999"}, 1},
        {"UNTIL at the end of the range", {"DTSTART:20240306T100000", "RRULE:FREQ=DAILY;UNTIL=99991231"}, 59},
        {"UNTIL past the end of the range",
         {"DTSTART:20240306T100000", "RRULE:FREQ=WEEKLY;UNTIL=99991231T235959Z"},
         9},
        {"a start at the end of the range", {"DTSTART:99991231T235959", "RRULE:FREQ=DAILY"}, 0},
        {"a weekly start in the last week",
         {"DTSTART:99991229T100000", "RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR,SA,SU"},
         0},
        {"a monthly start in the last month",
         {"DTSTART:99991231T100000", "RRULE:FREQ=MONTHLY;BYDAY=-1FR"},
         0},
        {"a UTC start at the end of the range", {"DTSTART:99991231T235959Z", "RRULE:FREQ=YEARLY"}, 0},
        {"COUNT of 10^9", {"DTSTART:20000101T100000", "RRULE:FREQ=DAILY;COUNT=1000000000"}, 60},
        {"COUNT of 10^30",
         {"DTSTART:20000101T100000", "RRULE:FREQ=DAILY;COUNT=1000000000000000000000000000000"},
         60},
        {"a start in year 1", {"DTSTART:00010101T100000", "RRULE:FREQ=DAILY"}, 60},
        {"monthly from year 1, COUNT ran out",
         {"DTSTART:00010101T100000", "RRULE:FREQ=MONTHLY;BYDAY=5MO;COUNT=5000"},
         0},
        {"monthly from year 1, COUNT still running",
         {"DTSTART:00010101T100000", "RRULE:FREQ=MONTHLY;BYDAY=5MO;COUNT=100000"},
         1},
        {"monthly from year 1, a COUNT past now",
         {"DTSTART:00010101T100000", "RRULE:FREQ=MONTHLY;BYDAY=5MO,SU;COUNT=1000000000"},
         9},
    };
    for (auto& c : cases) {
        // There is no VCALENDAR around these events; the reader accepts an event standing alone.
        std::string text = "BEGIN:VEVENT\r\n";
        for (auto l : c.lines)
            text.append(l).append("\r\n");
        text += "END:VEVENT\r\n";
        EXPECT_EQ(parse_ics(text, 60, NOW).size(), c.expected) << c.name;
    }
}

TEST(ParseIcsHostile, AMillionExcludedDates) {
    std::string one_line = "EXDATE:", many_lines;
    for (int i = 0; i < 1'000'000; ++i) {
        // A million seconds cover less than twelve days of January 2020, so none of these values
        // touches the series. They only add bulk.
        LocalDateTime t = T("2020-01-01T00:00") + seconds{i};
        std::string v = format_iso(t); // 2020-01-01T00:00:00 -> 20200101T000000
        v.erase(std::remove(v.begin(), v.end(), '-'), v.end());
        v.erase(std::remove(v.begin(), v.end(), ':'), v.end());
        one_line += (i ? "," : "") + v;
        // Repeats the first 200,000 values, one to a line, so that both long lists and many
        // separate EXDATE lines are exercised, with duplicates between them.
        if (i < 200'000)
            many_lines += "EXDATE:" + v + "\r\n";
    }
    // The one exclusion that matters stands at the very end of the long line, so dropping the tail
    // of the list would leave 8 March in the result.
    one_line += ",20240308T100000";
    std::string text = "BEGIN:VEVENT\r\nDTSTART:20240306T100000\r\nRRULE:FREQ=DAILY;COUNT=4\r\n" + one_line +
                       "\r\n" + many_lines + "END:VEVENT\r\n";
    EXPECT_EQ(starts(parse_ics(text, 60, NOW)),
              times({"2024-03-06T10:00", "2024-03-07T10:00", "2024-03-09T10:00"}));
}

TEST(ParseIcsHostile, ALineOfManyMegabytes) {
    std::string big(24 << 20, 'x');
    std::string folded;
    // Each piece holds 74 bytes, and with the leading space a continuation line is 75 long. The 24
    // MiB value becomes about 340,000 pieces, so joining them must not copy the whole value again
    // for each one.
    for (size_t i = 0; i < big.size(); i += 74)
        folded += (i ? "\r\n " : "") + big.substr(i, 74);
    std::string text =
        "BEGIN:VEVENT\r\nDTSTART:20240306T100000\r\nRRULE:FREQ=DAILY;COUNT=40\r\nDESCRIPTION:" + folded +
        "\r\nSUMMARY:" + big + "\r\nEND:VEVENT\r\nX-NO-COLON-" + big + "\r\n";
    auto occ = parse_ics(text, 60, NOW);
    ASSERT_EQ(occ.size(), 40u);
    EXPECT_EQ(occ[0].details().size(), big.size());
    EXPECT_EQ(occ[0].title().size(), big.size());
    // The first and last occurrence point to the same event object. With two texts of 24 MiB each,
    // separate copies for 40 occurrences would need almost 2 GiB.
    EXPECT_EQ(occ[39].event.get(), occ[0].event.get());
}

TEST(ParseIcsHostile, LongRulesAndDayLists) {
    std::string parts, days;
    // The unknown parts all stand before FREQ, so the reader has to pass a million of them before
    // it knows the frequency. The repeated MO must collapse to one day, or each Monday would be
    // listed a million times.
    for (int i = 0; i < 1'000'000; ++i) {
        parts += "X-" + std::to_string(i) + "=1;";
        days += "MO,";
    }
    std::string text = "BEGIN:VEVENT\r\nDTSTART:20240304T100000\r\nRRULE:" + parts +
                       "FREQ=WEEKLY;BYDAY=" + days + "WE\r\nEND:VEVENT\r\n";
    // Each listed day once: Mondays and Wednesdays of the next two weeks.
    EXPECT_EQ(starts(parse_ics(text, 14, NOW)),
              times({"2024-03-06T10:00", "2024-03-11T10:00", "2024-03-13T10:00", "2024-03-18T10:00"}));
}

TEST(ParseIcsHostile, ManyMovedOccurrencesOfManyEventsWithOneUid) {
    std::string text;
    // One event per minute from 6 March, 60,000 minutes or not quite 42 days, so all of them lie
    // inside the window. Each is a single event without a rule.
    for (int i = 0; i < 60'000; ++i) {
        LocalDateTime t = T("2024-03-06T00:00") + minutes{i};
        std::string v = format_iso(t);
        v.erase(std::remove(v.begin(), v.end(), '-'), v.end());
        v.erase(std::remove(v.begin(), v.end(), ':'), v.end());
        text += "BEGIN:VEVENT\r\nUID:same\r\nDTSTART:" + v + "\r\nEND:VEVENT\r\n";
        // The cancelling events carry no DTSTART, yet each still removes the event with the same
        // UID at its RECURRENCE-ID time. Half of the 60,000 remain. Comparing each event with each
        // cancellation would take 1.8 billion steps, so the matching needs a lookup.
        if (i % 2) // every second one was cancelled
            text +=
                "BEGIN:VEVENT\r\nUID:same\r\nRECURRENCE-ID:" + v + "\r\nSTATUS:CANCELLED\r\nEND:VEVENT\r\n";
    }
    EXPECT_EQ(parse_ics(text, 60, NOW).size(), 30'000u);
}

TEST(ParseIcsHostile, TooManyEventTimesIsAnError) {
    std::string text = "BEGIN:VEVENT\r\nDTSTART:20240306T100000\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\n";
    std::string many;
    // 1,690 copies with 59 times each give 99,710, which is still accepted.
    for (int i = 0; i < 1690; ++i) // 59 times each
        many += text;
    EXPECT_EQ(parse_ics(many, 60, NOW).size(), 99'710u);
    // Twenty more copies bring the total to 100,890. The limit lies between the two totals and
    // applies to the feed as a whole, as no single event comes near it. Passing it is an error,
    // not a shortened list.
    for (int i = 0; i < 20; ++i)
        many += text;
    EXPECT_THROW(parse_ics(many, 60, NOW), IcsError);
}

TEST(ParseIcsHostile, DeepNesting) {
    std::string deep;
    // These components are never closed, and the text holds three such runs. Handling each level
    // with a nested call would need hundreds of thousands of stack frames, so the depth has to be
    // kept as data.
    for (int i = 0; i < 300'000; ++i)
        deep += "BEGIN:X-DEEP\r\n";
    // Nested lines are not the event's; END:VEVENT still ends it.
    std::string text = "BEGIN:VCALENDAR\r\n" + deep + "BEGIN:VEVENT\r\nDTSTART:20240306T100000\r\n" + deep +
                       "DTSTART:20240307T100000\r\nEND:VEVENT\r\n" + deep + "BEGIN:VEVENT\r\nUID:after\r\n" +
                       "DTSTART:20240308T100000\r\nEND:VEVENT\r\n";
    // 6 March shows that the DTSTART at the nested level was ignored; at the event's level the
    // later start would have won and given the 7th. 8 March shows that an event is still found
    // after all the unclosed components.
    EXPECT_EQ(starts(parse_ics(text, 60, NOW)), times({"2024-03-06T10:00", "2024-03-08T10:00"}));
}

} // namespace
} // namespace tw
