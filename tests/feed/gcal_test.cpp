/*
 * Tests the calendar sync in two halves. The Merge tests feed calendar text built in memory
 * through parse_ics into gcal_merge and check which alarms are added, updated, removed or left
 * alone, both in the store and in its file. The Fetch and Sync tests send the real HTTP client to
 * a loopback server and check redirects, limits, timeouts and error texts, which must not reveal
 * the private link. Time is passed in as an argument throughout, so the results do not depend on
 * the day the tests run.
 */
#include "feed/gcal.h"
#include "loopback_server.h"
#include "model/rules.h"
#include "platform/http_text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <ctime>

namespace tw {
namespace {

using namespace std::chrono;
using test::HttpReply;
using test::LoopbackServer;
using test::TempDir;

// The text must be a valid time, since the result is dereferenced without a check.
LocalDateTime T(const char* iso) {
    return *parse_iso(iso);
}

// The present for nearly all tests here; one that needs another time passes the same value to both
// the reader and the merge.
const LocalDateTime NOW = T("2024-03-05T09:00:00");

// An empty uid or summary leaves its line out altogether, which is how the tests get events
// without them. The extra text is inserted as it stands, so it must be whole lines with their
// CRLF.
std::string vevent(std::string_view uid, std::string_view start, std::string_view summary = "Meeting",
                   std::string_view extra = "") {
    std::string out = "BEGIN:VEVENT\r\n";
    if (!uid.empty())
        out += "UID:" + std::string(uid) + "\r\n";
    out += "DTSTART:" + std::string(start) + "\r\n";
    if (!summary.empty())
        out += "SUMMARY:" + std::string(summary) + "\r\n";
    out += extra;
    return out + "END:VEVENT\r\n";
}

// An empty list still gives a well-formed calendar, which a merge takes as "no events" and not as
// a failure.
std::string calendar(std::initializer_list<std::string> events) {
    std::string out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (auto& e : events)
        out += e;
    return out + "END:VCALENDAR\r\n";
}

std::vector<IcsOccurrence> read(const std::string& text, LocalDateTime now = NOW) {
    return parse_ics(text, 60, now);
}

// Returns a pointer into the store's own array, or null if no alarm has the key. Look the alarm up
// again after a merge or a clear, since either may add or remove elements.
const Json* by_key(Store& s, std::string_view key) {
    for (auto& a : s.alarms())
        if (text_or(a, "gcal_key") == key)
            return &a;
    return nullptr;
}

// Goes by the key alone, so alarms already done are counted too.
size_t imported(Store& s) {
    return static_cast<size_t>(std::count_if(s.alarms().begin(), s.alarms().end(),
                                             [](const Json& a) { return is_set(a, "gcal_key"); }));
}

// The members are built in this order: the configuration folder is redirected before the store is
// opened, and the store is gone again before its folders are.
class Merge : public ::testing::Test {
protected:
    TempDir home;
    test::ScopedEnv config{"XDG_CONFIG_HOME", (home / "config").string()};
    TempDir dir;
    Store store{dir / "data.json"};
};

// Seconds are cut off and not rounded: 14:00:59 still gives 1400. Without a UID the key is just
// the start behind the at sign.
TEST(GcalKey, UidAndStartToTheMinute) {
    EXPECT_EQ(gcal_alarm_key("abc", T("2024-03-05T14:00:59")), "abc@20240305T1400");
    EXPECT_EQ(gcal_alarm_key("", T("2024-12-31T23:05")), "@20241231T2305");
}

TEST_F(Merge, AnEventBecomesAnAlarmBeforeItsStart) {
    auto counts = gcal_merge(store,
                             read(calendar({vevent("e1", "20240305T140000", "Review",
                                                   "DESCRIPTION:Agenda\r\n"
                                                   "LOCATION:Room 7\r\n")})),
                             NOW);
    // The three counts are added, updated and removed, in that order.
    EXPECT_EQ(counts, (SyncCounts{1, 0, 0}));
    const Json* a = by_key(store, "e1@20240305T1400");
    ASSERT_TRUE(a);
    EXPECT_EQ((*a)["title"], "Review");
    // The event's own description comes first, then an empty line and the note on its origin.
    EXPECT_EQ((*a)["details"], "Agenda\n\nFrom Google Calendar  \u2022  starts 05 Mar, 02:00 PM");
    EXPECT_EQ((*a)["location"], "Room 7");
    EXPECT_EQ((*a)["date"], "2024-03-05");
    // No lead is set, so the default of ten minutes applies: 14:00 becomes 13:50.
    EXPECT_EQ((*a)["time"], "13:50");
    EXPECT_EQ((*a)["repeat"], "Once");
    EXPECT_EQ((*a)["category"], "Meeting");
    EXPECT_EQ((*a)["priority"], "High");
    EXPECT_EQ((*a)["gcal_uid"], "e1");
    EXPECT_EQ((*a)["enabled"], true);
    EXPECT_EQ((*a)["done"], false);
    EXPECT_EQ(store.settings()["gcal_last"], "05 Mar 2024, 09:00 AM");
    // Saved once at the end, with the merged state.
    Store again(dir / "data.json");
    ASSERT_EQ(again.alarms().size(), 1u);
    EXPECT_EQ(again.alarms()[0], *a);
    EXPECT_EQ(again.settings()["gcal_last"], "05 Mar 2024, 09:00 AM");
}

// A missing title gets a stock one, and without a description the note on the origin stands alone,
// with no empty lines before it.
TEST_F(Merge, AnEventWithoutTitleOrDetails) {
    gcal_merge(store, read(calendar({vevent("e2", "20240306T080000", "")})), NOW);
    ASSERT_EQ(store.alarms().size(), 1u);
    EXPECT_EQ(store.alarms()[0]["title"], "Calendar event");
    EXPECT_EQ(store.alarms()[0]["details"], "From Google Calendar  \u2022  starts 06 Mar, 08:00 AM");
}

// The start is part of the key, so an event moved from 10:00 to 11:30 looks like a new one, while
// the old key is no longer in the feed.
TEST_F(Merge, AMovedEventIsRemovedAndAddedInOneSync) {
    gcal_merge(store, read(calendar({vevent("m", "20240306T100000")})), NOW);
    auto counts = gcal_merge(store, read(calendar({vevent("m", "20240306T113000")})), NOW);
    EXPECT_EQ(counts, (SyncCounts{1, 0, 1}));
    EXPECT_FALSE(by_key(store, "m@20240306T1000"));
    ASSERT_TRUE(by_key(store, "m@20240306T1130"));
    EXPECT_EQ(store.alarms().size(), 1u);
}

TEST_F(Merge, AChangedLeadMovesEveryAlarmThatIsNotDone) {
    std::string cal = calendar(
        {vevent("a", "20240306T100000"), vevent("b", "20240307T100000"), vevent("c", "20240308T100000")});
    gcal_merge(store, read(cal), NOW);
    (*const_cast<Json*>(by_key(store, "c@20240308T1000")))["done"] = true;
    store.settings()["gcal_lead"] = 30;
    // Three alarms match the feed but two are counted, because the one marked done is skipped and
    // keeps its 09:50.
    EXPECT_EQ(gcal_merge(store, read(cal), NOW), (SyncCounts{0, 2, 0}));
    EXPECT_EQ((*by_key(store, "a@20240306T1000"))["time"], "09:30");
    EXPECT_EQ((*by_key(store, "b@20240307T1000"))["time"], "09:30");
    EXPECT_EQ((*by_key(store, "c@20240308T1000"))["time"], "09:50");
    store.settings()["gcal_lead"] = "-5"; // a hand-edited text of digits still reads
    gcal_merge(store, read(cal), NOW);
    // A negative lead rings after the start: 10:00 less minus five minutes is 10:05.
    EXPECT_EQ((*by_key(store, "a@20240306T1000"))["time"], "10:05");
}

// The lead is counted back from the event's instant: across the night the clocks
// go forward, a meeting at 03:30 with a lead of an hour rings at 01:30.
TEST_F(Merge, TheLeadIsTakenFromTheInstantAcrossAClockChange) {
#ifdef _WIN32
    GTEST_SKIP() << "the local zone is the system's";
#else
    test::ScopedEnv tz("TZ", std::string("Europe/Berlin"));
    // Makes the C library read the changed TZ.
    tzset();
    store.settings()["gcal_lead"] = 60;
    gcal_merge(store, read(calendar({vevent("d", "20240331T033000")}), T("2024-03-30T09:00")),
               T("2024-03-30T09:00"));
    const Json* a = by_key(store, "d@20240331T0330");
    ASSERT_TRUE(a);
    EXPECT_EQ((*a)["date"], "2024-03-31");
    // Berlin skips from 02:00 to 03:00 that night. 03:30 summer time is 01:30 UTC; an hour earlier
    // is 00:30 UTC, which is 01:30 winter time. Taking the hour off the clock reading would give
    // 02:30, a time that does not exist on that day.
    EXPECT_EQ((*a)["time"], "01:30");
    tzset();
#endif
}

// A done alarm is a record of the past: a new title in the feed does not reach it, and its event's
// absence does not remove it. Neither case shows up in the counts.
TEST_F(Merge, DoneAlarmsAreUntouchedAndStayAfterLeavingTheFeed) {
    gcal_merge(store, read(calendar({vevent("d", "20240306T100000", "Old title")})), NOW);
    Json& a = store.alarms()[0];
    a["done"] = true;
    a["completed_note"] = "went well";
    // A copy and not a reference, so the later comparisons see any change the merges make.
    Json before = a;
    EXPECT_EQ(gcal_merge(store, read(calendar({vevent("d", "20240306T100000", "New title")})), NOW),
              (SyncCounts{0, 0, 0}));
    EXPECT_EQ(store.alarms()[0], before);
    EXPECT_EQ(gcal_merge(store, read(calendar({})), NOW), (SyncCounts{0, 0, 0}));
    EXPECT_EQ(store.alarms()[0], before);
}

// Removal looks at imported alarms only; one the user made has no calendar key and stays, even
// when the feed is empty.
TEST_F(Merge, AnEmptyCalendarRemovesTheImportedAlarmsThatAreNotDone) {
    Json own = new_alarm(Json::object(), NOW);
    own["title"] = "my own";
    store.alarms().push_back(own);
    gcal_merge(store, read(calendar({vevent("x", "20240306T100000"), vevent("y", "20240307T100000")})), NOW);
    EXPECT_EQ(gcal_merge(store, read(calendar({})), NOW), (SyncCounts{0, 0, 2}));
    ASSERT_EQ(store.alarms().size(), 1u);
    EXPECT_EQ(store.alarms()[0], own);
}

TEST_F(Merge, SameMinuteEventsWithoutUidShareOneKey) {
    auto counts = gcal_merge(
        store,
        read(calendar({vevent("", "20240306T100000", "First"), vevent("", "20240306T100030", "Second")})),
        NOW);
    // The second event starts 30 seconds later, which the key drops. It therefore finds the alarm
    // added a moment before in the same merge and overwrites it: one added, one updated.
    EXPECT_EQ(counts, (SyncCounts{1, 1, 0}));
    ASSERT_EQ(store.alarms().size(), 1u);
    EXPECT_EQ(store.alarms()[0]["gcal_key"], "@20240306T1000");
    EXPECT_EQ(store.alarms()[0]["title"], "Second");
}

// Splits an imported alarm's fields by owner. The title and the enabled flag follow the feed at
// each sync, while the category, priority, sound, snooze settings and fields the sync does not
// know stay as the user left them.
TEST_F(Merge, AUsersEditsOfCategoryPrioritySoundAndSnoozeSurvive) {
    std::string cal = calendar({vevent("u", "20240306T100000", "Title")});
    gcal_merge(store, read(cal), NOW);
    Json& a = store.alarms()[0];
    a["category"] = "Call";
    a["priority"] = "Critical";
    a["sound"] = "Bell";
    a["snooze_on"] = false;
    a["snooze_min"] = 15;
    a["title"] = "renamed";
    a["enabled"] = false;
    a["extra"] = "kept";
    EXPECT_EQ(gcal_merge(store, read(cal), NOW), (SyncCounts{0, 1, 0}));
    const Json& b = store.alarms()[0];
    EXPECT_EQ(b["category"], "Call");
    EXPECT_EQ(b["priority"], "Critical");
    EXPECT_EQ(b["sound"], "Bell");
    EXPECT_EQ(b["snooze_on"], false);
    EXPECT_EQ(b["snooze_min"], 15);
    EXPECT_EQ(b["extra"], "kept");
    EXPECT_EQ(b["title"], "Title"); // the feed's fields come back
    EXPECT_EQ(b["enabled"], true);
}

// A meeting alarm snoozed at its ring keeps ringing at its snooze time, through
// syncs before and after the meeting leaves the window.
TEST_F(Merge, ASnoozedImportedAlarmSurvivesSyncs) {
    std::string cal = calendar({vevent("s", "20240305T100000")});
    gcal_merge(store, read(cal), NOW);
    Json& a = store.alarms()[0];
    LocalDateTime rang = T("2024-03-05T09:50:00");
    // Puts the alarm in the state it has after ringing at 09:50 and being snoozed for a quarter of
    // an hour.
    a["last_fired"] = format_iso(rang);
    a["snooze_until"] = "2024-03-05T10:05:00";

    LocalDateTime later = T("2024-03-05T09:55:00");
    // The meeting is still ahead, so its alarm is updated like any other, and that update must not
    // clear the snooze.
    EXPECT_EQ(gcal_merge(store, read(cal, later), later), (SyncCounts{0, 1, 0}));
    EXPECT_EQ(store.alarms()[0]["snooze_until"], "2024-03-05T10:05:00");

    // The occurrence has left the window (it started more than 2 minutes ago).
    LocalDateTime after = T("2024-03-05T10:03:00");
    EXPECT_TRUE(read(cal, after).empty());
    // The feed no longer holds the event, which would normally remove the alarm. Its snooze at
    // 10:05 is still to come at 10:03, so it stays.
    EXPECT_EQ(gcal_merge(store, read(cal, after), after), (SyncCounts{0, 0, 0}));
    ASSERT_EQ(store.alarms().size(), 1u);
    EXPECT_FALSE(is_due(store.alarms()[0], T("2024-03-05T10:04:59")));
    EXPECT_TRUE(is_due(store.alarms()[0], T("2024-03-05T10:05:00")));

    // Ringing now (the popup is open): kept as well.
    store.alarms()[0]["snooze_until"] = nullptr;
    std::string id = text_or(store.alarms()[0], "id");
    // The last argument lists the ids of alarms that are ringing. With the snooze cleared, this id
    // is all that keeps the alarm.
    EXPECT_EQ(gcal_merge(store, read(cal, after), after, {id}), (SyncCounts{0, 0, 0}));
    EXPECT_EQ(store.alarms().size(), 1u);
    // Once answered and neither ringing nor snoozed, the next sync removes it.
    EXPECT_EQ(gcal_merge(store, read(cal, after), after), (SyncCounts{0, 0, 1}));
}

// The feed is empty in the loop below, so a merge that got as far as removing would drop the
// alarm. Its survival, and the unchanged file, show that the setting is checked first.
TEST_F(Merge, ASettingThatIsNotAWholeNumberFailsBeforeAnyChange) {
    gcal_merge(store, read(calendar({vevent("k", "20240306T100000")})), NOW);
    std::string file = test::read_file(dir / "data.json");
    // Text is not refused as such, since "-5" is accepted as a lead elsewhere; these are text
    // without a number, a fraction, a boolean and an array.
    for (Json bad : {Json("ten"), Json(1.5), Json(true), Json::array()}) {
        store.settings()["gcal_lead"] = bad;
        EXPECT_THROW(gcal_merge(store, read(calendar({})), NOW), FeedError) << bad.dump();
        EXPECT_EQ(store.alarms().size(), 1u);
        EXPECT_EQ(test::read_file(dir / "data.json"), file);
    }
    // Nine billion minutes are some 17,000 years.
    store.settings()["gcal_lead"] = 9'000'000'000LL; // before year 1
    EXPECT_THROW(gcal_merge(store, read(calendar({vevent("k", "20240306T100000")})), NOW), FeedError);
    EXPECT_EQ(test::read_file(dir / "data.json"), file);
    store.settings()["gcal_days"] = "sixty";
    EXPECT_THROW(gcal_days_of(store.settings()), FeedError);
    store.settings().erase("gcal_days");
    // A missing setting means the default of 60 days, where an unusable one is an error.
    EXPECT_EQ(gcal_days_of(store.settings()), 60);
}

// Unlike a merge, a clear also takes imported alarms that are done. The user's own alarm is at
// index 0 and p, q and r follow: p is done, q is open and r is ringing, so two are removed.
TEST_F(Merge, ClearRemovesEveryImportedAlarmButARingingOne) {
    Json own = new_alarm(Json::object(), NOW);
    store.alarms().push_back(own);
    std::string cal = calendar(
        {vevent("p", "20240306T100000"), vevent("q", "20240307T100000"), vevent("r", "20240308T100000")});
    gcal_merge(store, read(cal), NOW);
    store.alarms()[1]["done"] = true;
    std::string ringing = text_or(store.alarms()[3], "id");
    std::string last = store.settings()["gcal_last"];
    EXPECT_EQ(gcal_clear(store, {ringing}), 2);
    EXPECT_EQ(imported(store), 1u);
    // The ringing alarm has moved up from index 3 to 1, behind the user's own.
    EXPECT_EQ(text_or(store.alarms()[1], "id"), ringing);
    EXPECT_EQ(store.settings()["gcal_last"], last);
    EXPECT_EQ(Store(dir / "data.json").alarms().size(), 2u);
    // The next sync adds the others again as new alarms.
    EXPECT_EQ(gcal_merge(store, read(cal), NOW), (SyncCounts{2, 1, 0}));
}

// ---- the real HTTP client against a server on loopback ------------------------------------

const std::string SECRET = "/calendar/ical/me%40example.com/private-5ecret70ken/basic.ics";
// The event is 25 hours after NOW, so a window of two days holds it and one of zero days does not.
const std::string CAL = calendar({vevent("h1", "20240306T100000", "Over the wire")});

// A short timeout, so that the test with a silent server costs about a second.
FetchOptions quick() {
    FetchOptions o;
    o.timeout = milliseconds{1000};
    return o;
}

// Returns the message of the expected FeedError. It also checks in passing, for every failure sent
// through here, that the message holds neither the private token nor the whole link. Any other
// exception passes through and fails the test.
std::string fetch_error(const std::string& link, const FetchOptions& options = quick()) {
    try {
        gcal_fetch(link, 60, NOW, options);
    } catch (const FeedError& e) {
        std::string m = e.what();
        EXPECT_EQ(m.find("5ecret70ken"), std::string::npos) << m;
        // An empty string is found in any text, so the check for the link makes sense only when
        // there is one.
        if (link.find_first_not_of(" \t\n") != std::string::npos) {
            EXPECT_EQ(m.find(link), std::string::npos) << m;
        }
        return m;
    }
    ADD_FAILURE() << "no failure for " << link;
    return {};
}

TEST(Fetch, ACalendarWithUserAgent) {
    LoopbackServer server([](const test::SeenRequest&) {
        return HttpReply{200, "OK", {{"Content-Type", "text/calendar; charset=latin1"}}, CAL};
    });
    // The spaces and the line break around the link must be trimmed, as they come along easily
    // when a link is pasted.
    auto occ = gcal_fetch("  " + server.url(SECRET) + "\n", 60, NOW, quick()).occurrences;
    ASSERT_EQ(occ.size(), 1u);
    EXPECT_EQ(occ[0].title(), "Over the wire");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    // The escaped %40 must arrive as it was written, neither decoded nor escaped a second time.
    EXPECT_EQ(server.requests()[0].path, SECRET);
    EXPECT_EQ(server.requests()[0].user_agent, "Tockwell");
}

TEST(Fetch, RedirectsAreFollowed) {
    // The redirect names a path without a host, so the client has to resolve it against the first
    // address. It must send its user agent again on the second request.
    LoopbackServer server([&](const test::SeenRequest& r) {
        if (r.path == "/old")
            return HttpReply{302, "Found", {{"Location", "/new.ics"}}, "moved"};
        return HttpReply{200, "OK", {}, CAL, true};
    });
    EXPECT_EQ(gcal_fetch(server.url("/old"), 60, NOW, quick()).occurrences.size(), 1u);
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].path, "/new.ics");
    EXPECT_EQ(server.requests()[1].user_agent, "Tockwell");
}

TEST(Fetch, FailuresSayWhyWithoutTheLink) {
    // The path selects the failure: a redirect away from HTTP, a redirect to itself without end, a
    // 410 whose body looks like a calendar, and 404 for the rest. The 410 shows that the status
    // decides before the body is looked at.
    LoopbackServer server([](const test::SeenRequest& r) {
        if (r.path.starts_with("/to-file"))
            return HttpReply{302, "Found", {{"Location", "file:///etc/passwd"}}, ""};
        if (r.path.starts_with("/loop"))
            return HttpReply{302, "Found", {{"Location", r.path}}, ""};
        if (r.path.starts_with("/gone"))
            return HttpReply{410, "Gone", {}, "BEGIN:VCALENDAR"};
        return HttpReply{404, "Not Found", {}, "<html>no</html>"};
    });
    EXPECT_EQ(fetch_error(server.url(SECRET)), "HTTP Error 404: Not Found");
    EXPECT_EQ(fetch_error(server.url("/gone" + SECRET)), "HTTP Error 410: Gone");
    // For the two redirect failures only the presence of a message is pinned, not its wording;
    // fetch_error still checks that the link is not in it.
    EXPECT_FALSE(fetch_error(server.url("/to-file" + SECRET)).empty());
    EXPECT_FALSE(fetch_error(server.url("/loop" + SECRET)).empty());

    // The capitals in WEBCAL matter: this spelling is refused, while the lower-case one is turned
    // into https in a later test. An address without a scheme is refused too.
    for (std::string link :
         {"ftp://127.0.0.1" + SECRET, std::string("file:///etc/passwd"), "WEBCAL://127.0.0.1" + SECRET,
          std::string("javascript:alert(1)"), "127.0.0.1" + SECRET})
        EXPECT_EQ(fetch_error(link), "Only http and https addresses can be fetched.") << link;
    EXPECT_EQ(fetch_error(""), "No calendar link set.");
    EXPECT_EQ(fetch_error(" \t\n"), "No calendar link set.");

    // Nothing listens on a port just closed.
    int port;
    {
        // The inner block ends the server's life, so its port is known but no longer served when
        // the fetch below runs.
        LoopbackServer gone([](const test::SeenRequest&) { return HttpReply{}; });
        port = gone.port();
    }
    EXPECT_FALSE(fetch_error("http://127.0.0.1:" + std::to_string(port) + SECRET).empty());
}

// Client messages that echo the link lose every secret part of it, and a part
// that looks like the ellipsis itself neither hangs nor survives.
TEST(Fetch, MessagesLoseTheAddress) {
    using platform::http_text::without_address;
    // The parts of the link are looked for one by one as well as the whole: the second message
    // holds just the path and the third just the login, and both are replaced by the ellipsis. The
    // last case shows that a repeated link is replaced each time.
    struct Case {
        std::string url, message, expected;
    } cases[] = {
        {"https://h.example/cal/s3cr3t.ics", "bad https://h.example/cal/s3cr3t.ics", "bad \u2026"},
        {"https://h.example/cal/s3cr3t.ics", "path /cal/s3cr3t.ics here", "path \u2026 here"},
        {"https://me:pw@h.example/x", "login me:pw failed", "login \u2026 failed"},
        {"https://\u2026@h.example/x", "user \u2026 \u2026", "user \u2026 \u2026"},
        {"\u2026", "\u2026\u2026", "\u2026\u2026"},
        {"https://h.example", "https://h.example https://h.example", "\u2026 \u2026"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(without_address(c.message, c.url), c.expected) << c.url;
}

TEST(Fetch, AWebPageIsNotACalendarAndChangesNothing) {
    TempDir home;
    test::ScopedEnv config{"XDG_CONFIG_HOME", (home / "config").string()};
    TempDir dir;
    LoopbackServer server([](const test::SeenRequest&) {
        return HttpReply{200, "OK", {{"Content-Type", "text/html"}}, "<html><body>Sign in</body></html>"};
    });
    Store store(dir / "data.json");
    store.settings()["gcal_url"] = server.url(SECRET);
    // Puts an alarm in the store and a file on disk first, so there is something that the failed
    // sync could damage.
    gcal_merge(store, read(CAL), NOW);
    std::string file = test::read_file(dir / "data.json");
    Json alarms = store.alarms();
    try {
        gcal_sync(store, NOW, {}, quick());
        ADD_FAILURE() << "no failure";
    } catch (const FeedError& e) {
        // The reply has status 200, so it is the body that gives the page away.
        EXPECT_STREQ(e.what(), "That link did not return a calendar file.");
    }
    EXPECT_EQ(store.alarms(), alarms);
    EXPECT_EQ(test::read_file(dir / "data.json"), file);
}

TEST(Fetch, AServerThatNeverAnswersTimesOut) {
    LoopbackServer server([](const test::SeenRequest&) {
        HttpReply r;
        r.hang = true;
        return r;
    });
    auto started = steady_clock::now();
    EXPECT_EQ(fetch_error(server.url(SECRET)), "The connection timed out.");
    // Shows that the client really waited for its limit of 1000 ms and did not fail early; 100 ms
    // are left for inexact timers.
    EXPECT_GE(steady_clock::now() - started, milliseconds{900});
}

TEST(Fetch, AnOversizedBodyIsRefused) {
    std::string big(100'000, 'x');
    // The body starts like a calendar, so a refusal must come from its size. The marker is 15
    // characters long and replaces as many, which keeps the body at exactly 100,000 bytes.
    big.replace(0, 15, "BEGIN:VCALENDAR");
    LoopbackServer server([&](const test::SeenRequest& r) {
        // A plain reply can announce its length in advance; a chunked one cannot, so there the
        // limit has to act on the bytes as they arrive.
        return HttpReply{200, "OK", {}, big, r.path == "/chunked"};
    });
    FetchOptions small = quick();
    small.max_bytes = 65'536;
    EXPECT_EQ(fetch_error(server.url("/length"), small), "The server sent more than 65536 bytes.");
    EXPECT_EQ(fetch_error(server.url("/chunked"), small), "The server sent more than 65536 bytes.");
    // The limit is inclusive: a body of exactly that many bytes passes.
    small.max_bytes = big.size();
    EXPECT_NO_THROW(gcal_fetch(server.url("/chunked"), 60, NOW, small));
}

TEST(Fetch, TheFeedCapIs64MiB) {
    // One byte more than the default limit, which the untouched options below bring in. The
    // message gives this limit in MiB, where the smaller one above is given in bytes.
    std::string big((64 << 20) + 1, ' ');
    big.replace(0, 15, "BEGIN:VCALENDAR");
    LoopbackServer server([&](const test::SeenRequest&) { return HttpReply{200, "OK", {}, big}; });
    EXPECT_EQ(fetch_error(server.url("/big"), FetchOptions{}), "The server sent more than 64 MiB.");
}

TEST(Fetch, InvalidUtf8BecomesTheReplacementCharacter) {
    // The byte E9 followed by a space is not valid UTF-8 and becomes EF BF BD, while the pair C3
    // A9 is valid and stays. The space after the bad byte must not be swallowed with it.
    std::string cal = calendar({vevent("u8", "20240306T100000", "Caf\xE9 \xC3\xA9")});
    LoopbackServer server([&](const test::SeenRequest&) { return HttpReply{200, "OK", {}, cal}; });
    auto occ = gcal_fetch(server.url("/x.ics"), 60, NOW, quick()).occurrences;
    ASSERT_EQ(occ.size(), 1u);
    EXPECT_EQ(occ[0].title(), "Caf\xEF\xBF\xBD \xC3\xA9");
}

TEST(Fetch, AWebcalLinkIsFetchedOverHttps) {
    LoopbackServer server([](const test::SeenRequest&) { return HttpReply{200, "OK", {}, CAL}; });
    std::string link = "webcal://127.0.0.1:" + std::to_string(server.port()) + SECRET;
    // The loopback server does not speak TLS, so the fetch is bound to fail. What counts is that
    // the failure comes after a connection, whose first byte shows the protocol.
    std::string message = fetch_error(link);
    EXPECT_NE(message, "Only http and https addresses can be fetched.");
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests()[0].first_byte, 0x16) << "a TLS handshake, not plain HTTP";
}

TEST(Fetch, AReaderErrorFailsTheSync) {
    LoopbackServer server([](const test::SeenRequest&) { return HttpReply{200, "OK", {}, CAL}; });
    try {
        // The download succeeds and the reader then rejects the window, some 13,700 years long.
        // That error must reach the caller as a FeedError like those of the network.
        gcal_fetch(server.url("/x.ics"), 5'000'000, NOW, quick());
        ADD_FAILURE() << "no failure";
    } catch (const FeedError& e) {
        EXPECT_STREQ(e.what(), "A calendar window of 5000000 days cannot be represented.");
    }
}

TEST(Sync, ReadsTheSettingsFetchesAndMerges) {
    TempDir home;
    test::ScopedEnv config{"XDG_CONFIG_HOME", (home / "config").string()};
    TempDir dir;
    LoopbackServer server([](const test::SeenRequest&) { return HttpReply{200, "OK", {}, CAL}; });
    Store store(dir / "data.json");
    EXPECT_THROW(gcal_sync(store, NOW, {}, quick()), FeedError); // no link yet
    store.settings()["gcal_url"] = server.url(SECRET);
    store.settings()["gcal_days"] = 2;
    // The three syncs differ in the window and the store alone: the first adds the event, the
    // second finds it again, and with a window of zero days it is out of range and its alarm is
    // removed.
    EXPECT_EQ(gcal_sync(store, NOW, {}, quick()), (SyncCounts{1, 0, 0}));
    EXPECT_EQ(gcal_sync(store, NOW, {}, quick()), (SyncCounts{0, 1, 0}));
    store.settings()["gcal_days"] = 0;
    EXPECT_EQ(gcal_sync(store, NOW, {}, quick()), (SyncCounts{0, 0, 1}));
    // The link is kept protected on disk.
    std::string file = test::read_file(dir / "data.json");
    EXPECT_EQ(file.find("5ecret70ken"), std::string::npos);
}

} // namespace
} // namespace tw
