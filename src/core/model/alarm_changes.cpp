/*
 * Writes an alarm's state changes straight into its JSON record. Ringing and snoozing just stamp
 * fields, while finishing and resuming can hand over to advance, which picks the next slot or ends
 * the alarm. The rules read last_fired and snooze_until together to tell whether a slot has
 * already rung.
 */
#include "model/alarm_changes.h"

#include "model/rules.h"

#include <algorithm>

namespace tw {

void mark_fired(Json& a, LocalDateTime at) {
    a["last_fired"] = format_iso(at);
    a["snooze_until"] = nullptr;
}

void mark_snoozed(Json& a, LocalDateTime at, int minutes) {
    a["snooze_until"] = format_iso(at + std::chrono::minutes{minutes});
    a["last_fired"] = format_iso(at);
}

void mark_done(Json& a, LocalDateTime at, std::string_view closing_note) {
    if (!closing_note.empty())
        a["completed_note"] = std::string(closing_note);
    a["last_fired"] = format_iso(at);
    // Past the slot that rang even when the clock went back meanwhile (the night
    // the clocks fall back has its 02:30 twice): never the same slot again.
    const auto slot = alarm_dt(a);
    // If a 02:30 ring is marked done at 02:10, passing 02:10 would leave a Daily alarm on the same
    // slot; max passes 02:30.
    advance(a, slot ? std::max(at, *slot) : at);
}

void set_enabled(Json& a, bool on, LocalDateTime current) {
    a["enabled"] = on;
    if (!on)
        return;
    a["done"] = false;
    a["snooze_until"] = nullptr;
    const auto when = alarm_dt(a);
    if (when && *when <= current && text_or(a, "repeat", "Once") != "Once")
        advance(a, current);
}

void mark_edited(Json& a, LocalDateTime when) {
    a["date"] = format_date(when);
    a["time"] = format_hm(when);
    a["enabled"] = true;
    a["done"] = false;
    a["snooze_until"] = nullptr;
    // A kept stamp would make the new slot count as rung whenever it lies before the last ring.
    a["last_fired"] = nullptr;
}

void mark_imported(Json& a, const ImportedEvent& e) {
    a["title"] = e.title;
    a["details"] = e.details;
    a["location"] = e.location;
    a["date"] = format_date(e.when);
    a["time"] = format_hm(e.when);
    a["repeat"] = "Once";
    a["enabled"] = true;
}

} // namespace tw
