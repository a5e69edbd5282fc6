/*
 * Checks the scheduler's index of alarms against the plain rules that scan the whole list, which
 * serve as the reference. ScheduleIndex is filled by sync with the list and a revision number,
 * then asked which alarms are due or which comes next. The comparisons use random and malformed
 * records, rings left unanswered by the last exit, and list changes with and without a new
 * revision.
 */
#include "app/next_alarm.h"
#include "app/scheduler.h"
#include "model/rules.h"

#include <gtest/gtest.h>

#include <random>

namespace tw {
namespace {

// The cached index must give exactly the answers of the plain rules, at any time.
TEST(ScheduleIndex, AgreesWithTheRulesOnRandomAlarms) {
    // The seed is fixed and the C++ standard defines this generator's output, so a failure can be
    // repeated. The numbers are cut down with % because the library's distributions may differ
    // between implementations.
    std::mt19937 gen(7);
    auto base = make_dt(2026, 3, 5, 9);
    auto pick = [&](int n) { return static_cast<int>(gen() % static_cast<unsigned>(n)); };
    // From 300 minutes before base to 299 after it, so the alarms lie on both sides of the moments
    // asked about.
    auto when = [&] { return base + std::chrono::minutes(pick(600) - 300); };
    Json alarms = Json::array();
    for (int i = 0; i < 400; ++i) {
        Json a = new_alarm(Json::object(), base, when());
        // The last ten reuse id0 to id9. One of them, id3, is also in the ringing set below, so
        // ringing has to hold back both records with that id.
        a["id"] = "id" + std::to_string(i % 390); // a few duplicate ids too
        // About one record in eight stays as made. The others get a switch turned off or missing,
        // a snooze, an earlier ring, both of these, or a value of the wrong form that the index
        // must treat just as the rules do.
        switch (pick(8)) {
        case 0:
            a["enabled"] = false;
            break;
        case 1:
            a.erase("enabled");
            break;
        case 2:
            a["snooze_until"] = format_iso(when());
            break;
        case 3:
            a["last_fired"] = format_iso(when());
            break;
        case 4:
            a["last_fired"] = "garbage";
            break;
        case 5:
            a["date"] = 12;
            break;
        case 6:
            a["snooze_until"] = format_iso(when());
            a["last_fired"] = format_iso(when());
            break;
        default:
            break;
        }
        alarms.push_back(a);
    }
    // An element that is not a record at all. The index has to pass over it without failing.
    alarms.push_back(42);
    ScheduleIndex index;
    index.sync(alarms, 1);
    std::set<std::string> ringing{"id3", "id10"};
    // Steps of 7 minutes give 92 moments from -320 to 317, reaching past both ends of the alarms'
    // range, so times before the first alarm and after the last are tried too.
    for (int minute = -320; minute <= 320; minute += 7) {
        auto t = base + std::chrono::minutes(minute) + std::chrono::seconds(pick(60));
        EXPECT_EQ(index.due(t, ringing), due_ids(alarms, t, ringing, {})) << minute;
        // A position in the alarms array, or a negative number when nothing is ahead; it stays
        // usable only while the array keeps its order.
        long i = index.next_after(t);
        const Json* best = i < 0 ? nullptr : &alarms[static_cast<size_t>(i)];
        EXPECT_EQ(next_alarm_line(best, t), next_alarm_line(alarms, t)) << minute;
    }
}

// At start the alarms whose ring the last exit cut short ring again, found in the
// same pass as the schedule: the answer is due_ids' with them as its unanswered set.
TEST(ScheduleIndex, FirstTickRingsTheUnansweredAsDueIdsDoes) {
    auto base = make_dt(2026, 3, 5, 9);
    Json alarms = Json::array();
    auto add = [&](const std::string& id, LocalDateTime at, const Json& extra) {
        Json a = new_alarm(Json::object(), base, at);
        a["id"] = id;
        a.update(extra);
        alarms.push_back(a);
    };
    const auto before = base - std::chrono::hours(2), after = base + std::chrono::hours(2);
    // One minute after the 07:00 due time. A last_fired at or after the due time means that the
    // alarm has already rung, so without the unanswered set it would not be due.
    const std::string rang = format_iso(before + std::chrono::minutes(1));
    add("later", after, Json::object());
    add("cut short", before, {{"last_fired", rang}});
    add("snoozed", before, {{"last_fired", rang}, {"snooze_until", format_iso(after)}});
    add("off", before, {{"last_fired", rang}, {"enabled", false}});
    add("odd rule", before, {{"last_fired", rang}, {"repeat", "Fortnightly"}});
    add("due now", before, Json::object());
    add("daily cut short", before, {{"last_fired", rang}, {"repeat", "Daily"}});
    add("cut short", after, Json::object()); // the same id again: due_ids names it twice
    // Its last ring, at 06:00, lies before its due time of 07:00, so it is simply due and does not
    // belong among the unanswered.
    add("fired before its time", before, {{"last_fired", format_iso(before - std::chrono::hours(1))}});
    alarms.push_back(42);

    std::set<std::string> unanswered;
    for (const auto& a : alarms)
        if (a.is_object() && rang_unanswered(a))
            unanswered.insert(a["id"].get<std::string>());
    // The snoozed, disabled and odd-rule alarms rang at the same minute but must not count. Fixing
    // the set here keeps the comparisons below from passing on an empty one.
    ASSERT_EQ(unanswered, (std::set<std::string>{"cut short", "daily cut short"}));

    ScheduleIndex index;
    index.sync_noting_unanswered(alarms, 1);
    for (const std::set<std::string>& ringing : {std::set<std::string>{}, {"cut short"}, {"due now"}})
        EXPECT_EQ(index.due(base, ringing), due_ids(alarms, base, ringing, unanswered));
    // A save before the first tick rebuilds the index; the noted ids still ring.
    alarms.push_back(alarms[5]);
    // The record copied is "due now"; a new id makes it one more due alarm, so the rebuilt index
    // must show the addition and the noted ids together.
    alarms.back()["id"] = "added";
    index.sync(alarms, 2);
    EXPECT_EQ(index.due(base, {}), due_ids(alarms, base, {}, unanswered));
    // Takes effect without another sync, and the sync to revision 3 below must not bring the noted
    // ids back.
    index.forget_unanswered();
    EXPECT_EQ(index.due(base, {}), due_ids(alarms, base, {}, {}));
    index.sync(alarms, 3);
    EXPECT_EQ(index.due(base, {}), due_ids(alarms, base, {}, {}));
}

// The revision number is the only sign of change: editing a record without raising it leaves the
// old answer in place. Whoever changes the alarms must therefore pass a new number to sync.
TEST(ScheduleIndex, RebuildsOnlyWhenTheRevisionMoves) {
    auto base = make_dt(2026, 3, 5, 9);
    Json alarms = Json::array({new_alarm(Json::object(), base, base)});
    alarms[0]["id"] = "a";
    ScheduleIndex index;
    index.sync(alarms, 1);
    // The alarm is set for base and asked about at base, so the exact minute already counts as
    // due.
    EXPECT_EQ(index.due(base, {}), std::vector<std::string>{"a"});
    alarms[0]["last_fired"] = format_iso(base);
    index.sync(alarms, 1);
    EXPECT_EQ(index.due(base, {}), std::vector<std::string>{"a"}); // same revision: cached answer
    index.sync(alarms, 2);
    EXPECT_TRUE(index.due(base, {}).empty());
}

} // namespace
} // namespace tw
