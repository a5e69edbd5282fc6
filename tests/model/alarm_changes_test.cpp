#include "model/alarm_changes.h"
#include "model/rules.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

// The order matters: name_of uses the value as an index into its list of names, so a new change
// needs its name at the same position.
enum class Change { Ring, Snooze, Done, Resume, Edit, Import };

const char* name_of(Change c) {
    constexpr const char* names[] = {"ring", "snooze", "done", "resume", "edit", "import"};
    return names[static_cast<int>(c)];
}

// One change to an alarm that rang on Thursday 29 January 2026 at 09:00 and was
// snoozed to 09:05, and what the record holds afterwards. nullptr stands for null.
struct Row {
    // The change and the repeat are the inputs of a row; the members after them are expected
    // results.
    Change change;
    const char* repeat;
    // The slot the record holds afterwards. It can differ from due_from: a second snooze leaves
    // 09:00 here while the alarm is next due at 09:12.
    const char *date, *time, *repeat_after;
    bool enabled, done;
    // due_from is no stored field but the result of the function of that name. It is nullptr when
    // nothing is due, as for a one-time alarm that is done.
    const char *snooze_until, *last_fired, *due_from, *title, *completed_note;
};

constexpr Change RING = Change::Ring, SNOOZE = Change::Snooze, DONE = Change::Done, RESUME = Change::Resume,
                 EDIT = Change::Edit, IMPORT = Change::Import;

// clang-format off
const Row ROWS[] = {
    // The snooze rings at 09:05: remembered as fired, so it does not ring twice.
    {RING, "Once",     "2026-01-29", "09:00", "Once",     true, false, nullptr, "2026-01-29T09:05:00", nullptr, "Pills", ""},
    {RING, "Daily",    "2026-01-29", "09:00", "Daily",    true, false, nullptr, "2026-01-29T09:05:00", nullptr, "Pills", ""},
    {RING, "Weekdays", "2026-01-29", "09:00", "Weekdays", true, false, nullptr, "2026-01-29T09:05:00", nullptr, "Pills", ""},
    {RING, "Weekly",   "2026-01-29", "09:00", "Weekly",   true, false, nullptr, "2026-01-29T09:05:00", nullptr, "Pills", ""},
    {RING, "Monthly",  "2026-01-29", "09:00", "Monthly",  true, false, nullptr, "2026-01-29T09:05:00", nullptr, "Pills", ""},
    // Snoozed again at 09:05 for 7 minutes.
    {SNOOZE, "Once",     "2026-01-29", "09:00", "Once",     true, false, "2026-01-29T09:12:00", "2026-01-29T09:05:00", "2026-01-29T09:12:00", "Pills", ""},
    {SNOOZE, "Daily",    "2026-01-29", "09:00", "Daily",    true, false, "2026-01-29T09:12:00", "2026-01-29T09:05:00", "2026-01-29T09:12:00", "Pills", ""},
    {SNOOZE, "Weekdays", "2026-01-29", "09:00", "Weekdays", true, false, "2026-01-29T09:12:00", "2026-01-29T09:05:00", "2026-01-29T09:12:00", "Pills", ""},
    {SNOOZE, "Weekly",   "2026-01-29", "09:00", "Weekly",   true, false, "2026-01-29T09:12:00", "2026-01-29T09:05:00", "2026-01-29T09:12:00", "Pills", ""},
    {SNOOZE, "Monthly",  "2026-01-29", "09:00", "Monthly",  true, false, "2026-01-29T09:12:00", "2026-01-29T09:05:00", "2026-01-29T09:12:00", "Pills", ""},
    // Done at 09:05 with a closing note: once is finished; the others move on
    // (the working week runs Sunday to Thursday; the 29th clamps to February's end).
    {DONE, "Once",     "2026-01-29", "09:00", "Once",     false, true,  nullptr, "2026-01-29T09:05:00", nullptr,               "Pills", "Taken"},
    {DONE, "Daily",    "2026-01-30", "09:00", "Daily",    true,  false, nullptr, "2026-01-29T09:05:00", "2026-01-30T09:00:00", "Pills", "Taken"},
    {DONE, "Weekdays", "2026-02-01", "09:00", "Weekdays", true,  false, nullptr, "2026-01-29T09:05:00", "2026-02-01T09:00:00", "Pills", "Taken"},
    {DONE, "Weekly",   "2026-02-05", "09:00", "Weekly",   true,  false, nullptr, "2026-01-29T09:05:00", "2026-02-05T09:00:00", "Pills", "Taken"},
    {DONE, "Monthly",  "2026-02-28", "09:00", "Monthly",  true,  false, nullptr, "2026-01-29T09:05:00", "2026-02-28T09:00:00", "Pills", "Taken"},
    // Paused, then resumed at 12:00: the snooze is dropped; once keeps its passed
    // time (it already rang for it), the others move past noon.
    {RESUME, "Once",     "2026-01-29", "09:00", "Once",     true, false, nullptr, "2026-01-29T09:00:00", nullptr,               "Pills", ""},
    {RESUME, "Daily",    "2026-01-30", "09:00", "Daily",    true, false, nullptr, "2026-01-29T09:00:00", "2026-01-30T09:00:00", "Pills", ""},
    {RESUME, "Weekdays", "2026-02-01", "09:00", "Weekdays", true, false, nullptr, "2026-01-29T09:00:00", "2026-02-01T09:00:00", "Pills", ""},
    {RESUME, "Weekly",   "2026-02-05", "09:00", "Weekly",   true, false, nullptr, "2026-01-29T09:00:00", "2026-02-05T09:00:00", "Pills", ""},
    {RESUME, "Monthly",  "2026-02-28", "09:00", "Monthly",  true, false, nullptr, "2026-01-29T09:00:00", "2026-02-28T09:00:00", "Pills", ""},
    // Saved from the editor for Monday 2 February 07:15: armed afresh.
    {EDIT, "Once",     "2026-02-02", "07:15", "Once",     true, false, nullptr, nullptr, "2026-02-02T07:15:00", "Pills", ""},
    {EDIT, "Daily",    "2026-02-02", "07:15", "Daily",    true, false, nullptr, nullptr, "2026-02-02T07:15:00", "Pills", ""},
    {EDIT, "Weekdays", "2026-02-02", "07:15", "Weekdays", true, false, nullptr, nullptr, "2026-02-02T07:15:00", "Pills", ""},
    {EDIT, "Weekly",   "2026-02-02", "07:15", "Weekly",   true, false, nullptr, nullptr, "2026-02-02T07:15:00", "Pills", ""},
    {EDIT, "Monthly",  "2026-02-02", "07:15", "Monthly",  true, false, nullptr, nullptr, "2026-02-02T07:15:00", "Pills", ""},
    // Refreshed from a calendar: a one-time alarm at the event's time; the
    // snooze stays, so the alarm rings again at 09:05 all the same.
    {IMPORT, "Once",     "2026-02-03", "09:50", "Once", true, false, "2026-01-29T09:05:00", "2026-01-29T09:00:00", "2026-01-29T09:05:00", "Stand-up", ""},
    {IMPORT, "Daily",    "2026-02-03", "09:50", "Once", true, false, "2026-01-29T09:05:00", "2026-01-29T09:00:00", "2026-01-29T09:05:00", "Stand-up", ""},
    {IMPORT, "Weekdays", "2026-02-03", "09:50", "Once", true, false, "2026-01-29T09:05:00", "2026-01-29T09:00:00", "2026-01-29T09:05:00", "Stand-up", ""},
    {IMPORT, "Weekly",   "2026-02-03", "09:50", "Once", true, false, "2026-01-29T09:05:00", "2026-01-29T09:00:00", "2026-01-29T09:05:00", "Stand-up", ""},
    {IMPORT, "Monthly",  "2026-02-03", "09:50", "Once", true, false, "2026-01-29T09:05:00", "2026-01-29T09:00:00", "2026-01-29T09:05:00", "Stand-up", ""},
};
// clang-format on

Json text_or_null(const char* s) {
    // A null pointer cannot be read as text, so it is turned into JSON null, which equals a null
    // field in the record.
    return s ? Json(s) : Json(nullptr);
}

TEST(AlarmChanges, EveryChangeForEveryRepeat) {
    // The ring, snooze and done rows happen at 09:05, when the snooze runs out. The resume rows
    // use noon, which is past both the 09:00 slot and the snooze.
    const LocalDateTime snoozed_ring = make_dt(2026, 1, 29, 9, 5), noon = make_dt(2026, 1, 29, 12, 0);
    for (const Row& r : ROWS) {
        // Names the row in each failure, for example "done Monthly". The checks are EXPECTs, so
        // one wrong field does not hide the others or the rows that follow.
        SCOPED_TRACE(std::string(name_of(r.change)) + " " + r.repeat);
        Json a = new_alarm(Json::object(), make_dt(2026, 1, 20, 10, 0), make_dt(2026, 1, 29, 9, 0));
        a["title"] = "Pills";
        a["repeat"] = r.repeat;
        // The rung and snoozed state is written by hand instead of through mark_fired and
        // mark_snoozed, so an error in those cannot distort the starting point of the other rows.
        a["last_fired"] = "2026-01-29T09:00:00";
        a["snooze_until"] = "2026-01-29T09:05:00";
        switch (r.change) {
        case Change::Ring:
            // Ringing clears the snooze and records 09:05, but leaves the date alone even for a
            // repeating alarm. Nothing is due after it, since the move to the next slot comes with
            // mark_done.
            mark_fired(a, snoozed_ring);
            break;
        case Change::Snooze:
            // The minutes count from the time passed in, not from the alarm's own slot: 09:05 + 7
            // gives 09:12, where 09:00 + 7 would give 09:07. The ring being snoozed is recorded as
            // fired too.
            mark_snoozed(a, snoozed_ring, 7);
            break;
        case Change::Done:
            // The next slot keeps 09:00 and does not drift to the 09:05 of the snooze. From
            // Thursday the 29th, Weekdays passes over Friday and Saturday to reach Sunday 1
            // February.
            mark_done(a, snoozed_ring, "Taken");
            break;
        case Change::Resume:
            // Pausing and resuming are checked apart because they treat the snooze differently:
            // switching off must keep it, and only switching on again clears it.
            set_enabled(a, false, noon);
            EXPECT_FALSE(a["enabled"].get<bool>());
            EXPECT_EQ(a["snooze_until"], "2026-01-29T09:05:00"); // pausing changes nothing else
            // At noon the 09:00 slot of the 29th has passed, so Daily moves to the 30th.
            // last_fired stays at 09:00, which is why Once, still on that slot, has nothing due.
            set_enabled(a, true, noon);
            break;
        case Change::Edit:
            // Both the old snooze and last_fired must go, and the chosen slot is taken as it is
            // for every repeat. due_from then gives 2 February 07:15 and not the old 09:05.
            mark_edited(a, make_dt(2026, 2, 2, 7, 15));
            break;
        case Change::Import:
            // The repeat is forced to Once whatever it was, while the snooze and last_fired
            // survive. The slot is now 3 February 09:50, yet due_from answers 29 January 09:05: a
            // pending snooze goes before the slot.
            mark_imported(a, {"Stand-up", "Daily sync", "Room 4", make_dt(2026, 2, 3, 9, 50)});
            // Details and location have no column in the table, so they are checked here, for the
            // one change that is handed them.
            EXPECT_EQ(a["details"], "Daily sync");
            EXPECT_EQ(a["location"], "Room 4");
            break;
        }
        EXPECT_EQ(a["date"], r.date);
        EXPECT_EQ(a["time"], r.time);
        EXPECT_EQ(a["repeat"], r.repeat_after);
        EXPECT_EQ(a["enabled"], r.enabled);
        EXPECT_EQ(a["done"], r.done);
        EXPECT_EQ(a["snooze_until"], text_or_null(r.snooze_until));
        EXPECT_EQ(a["last_fired"], text_or_null(r.last_fired));
        // due_from returns an empty value when nothing is due. Both sides of the comparison are
        // made JSON so that this case matches a nullptr in the row.
        const auto due = due_from(a);
        EXPECT_EQ(due ? Json(format_iso(*due)) : Json(nullptr), text_or_null(r.due_from));
        EXPECT_EQ(a["title"], r.title);
        EXPECT_EQ(a["completed_note"], r.completed_note);
    }
}

TEST(AlarmChanges, BlankClosingNoteKeepsTheStoredOne) {
    // The stored note has to be non-empty before the call, or keeping it and overwriting it with a
    // blank would look the same. The DONE rows show the other case, where "Taken" is stored.
    Json a = new_alarm(Json::object(), make_dt(2026, 1, 20, 10, 0), make_dt(2026, 1, 29, 9, 0));
    a["completed_note"] = "earlier";
    mark_done(a, make_dt(2026, 1, 29, 9, 1), "");
    EXPECT_EQ(a["completed_note"], "earlier");
}

// The night the clocks fall back has its 02:30 twice: answered after the clock
// went back (02:05 the second time round), the alarm moves past the slot that rang
// instead of ringing at it again.
TEST(AlarmChanges, DoneAfterTheClockWentBackNeverRingsTheSameSlotAgain) {
    for (const char* repeat : {"Daily", "Weekdays", "Weekly", "Monthly"}) {
        SCOPED_TRACE(repeat);
        Json a = new_alarm(Json::object(), make_dt(2027, 10, 1, 10, 0), make_dt(2027, 10, 31, 2, 30));
        a["repeat"] = repeat;
        mark_fired(a, make_dt(2027, 10, 31, 2, 30));
        mark_done(a, make_dt(2027, 10, 31, 2, 5), "");
        ASSERT_TRUE(alarm_dt(a));
        EXPECT_GT(*alarm_dt(a), make_dt(2027, 10, 31, 2, 30));
        EXPECT_FALSE(is_due(a, make_dt(2027, 10, 31, 2, 30)));
    }
}

} // namespace
} // namespace tw
