// Everything that changes an alarm's state, in one place: what ringing,
// snoozing, finishing, pausing, editing and importing write into the record.
// Each change works on the record in place at a given instant and never saves;
// the caller stores the record.
#pragma once

#include "model/records.h"
#include "model/time.h"

#include <string>
#include <string_view>

namespace tw {

// Started ringing at `at`: remembered as fired for this slot, any snooze over.
void mark_fired(Json& a, LocalDateTime at);
// Snoozed at `at`: rings again `minutes` later.
void mark_snoozed(Json& a, LocalDateTime at, int minutes);
// Marked done at `at`: a one-time alarm is finished, a repeating one moves to
// its next slot. A non-empty closing note replaces the stored one.
void mark_done(Json& a, LocalDateTime at, std::string_view closing_note);
// Paused, or resumed at `current`: a resumed alarm is armed again, and a
// repeating one whose time has passed moves to its next slot.
void set_enabled(Json& a, bool on, LocalDateTime current);
// Saved with the time `when` (from the editor or a note's reminder): armed
// afresh, as if it had never rung.
void mark_edited(Json& a, LocalDateTime when);

// What a calendar import writes over an alarm of its own.
struct ImportedEvent {
    std::string title, details, location;
    LocalDateTime when;
};
// Imported or refreshed from a calendar: a one-time alarm at the event's alarm
// time. A snooze stays, so a meeting snoozed at its ring rings again.
void mark_imported(Json& a, const ImportedEvent& e);

} // namespace tw
