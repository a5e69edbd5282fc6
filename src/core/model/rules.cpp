/*
 * Decides when an alarm rings, whether it is due, and where a repeating one goes next, all from
 * the fields of its JSON record. The timing rules first gather pointers to the five fields they
 * need, then derive the next ring from the snooze or the alarm's own date and time, and last
 * compare it with last_fired. advance is the writing side: it moves the record to a later slot or
 * finishes it. The remaining functions build a new record and pick out alarms by day for display,
 * handing back pointers into the caller's list.
 */
#include "model/rules.h"

#include "model/settings.h"
#include <algorithm>

namespace tw {

using namespace std::chrono;

// An unknown name gets the last category, so the table must never be empty.
const Category& CAT_MAP(std::string_view name) {
    for (const auto& c : CATEGORIES)
        if (c.name == name)
            return c;
    return CATEGORIES.back();
}

// Searches for the name, then for the fallback, and takes the first priority if neither exists.
const Priority& priority_or(std::string_view name, std::string_view fallback) {
    for (const auto& p : PRIORITIES)
        if (p.name == name)
            return p;
    for (const auto& p : PRIORITIES)
        if (p.name == fallback)
            return p;
    return PRIORITIES[0];
}

namespace {

// The fields the rules read, found in one pass over the record: the scheduler
// runs these rules over every alarm every second.
struct Fields {
    const Json* enabled = nullptr;
    const Json* snooze_until = nullptr;
    const Json* date = nullptr;
    const Json* time = nullptr;
    const Json* last_fired = nullptr;
};

// Keys are told apart by length first: a record has some twenty keys, and a
// full comparison against every wanted name was most of the scheduler's cost.
Fields gather(const Json& a) {
    // A record that is not an object yields all null pointers, which the rules treat as missing
    // fields.
    Fields f;
    if (!a.is_object())
        return f;
    for (auto it = a.begin(); it != a.end(); ++it) {
        const std::string& k = it.key();
        switch (k.size()) {
        case 4:
            if (k == "date")
                f.date = &*it;
            else if (k == "time")
                f.time = &*it;
            break;
        case 7:
            if (k == "enabled")
                f.enabled = &*it;
            break;
        case 10:
            if (k == "last_fired")
                f.last_fired = &*it;
            break;
        case 12:
            if (k == "snooze_until")
                f.snooze_until = &*it;
            break;
        default:
            break;
        }
    }
    return f;
}

std::optional<std::string_view> text(const Json* v) {
    if (!v || !v->is_string())
        return std::nullopt;
    return std::string_view(v->get_ref<const std::string&>());
}

// A missing or non-boolean value counts as enabled; only an explicit false turns the alarm off.
bool enabled(const Fields& f) {
    return !(f.enabled && f.enabled->is_boolean()) || f.enabled->get<bool>();
}

std::optional<LocalDateTime> alarm_dt(const Fields& f) {
    auto d = text(f.date), t = text(f.time);
    if (!d || !t)
        return std::nullopt;
    return parse_date_time(*d, *t);
}

// The snooze time when snooze_until is set and readable.
std::optional<LocalDateTime> snooze_time(const Fields& f) {
    auto s = text(f.snooze_until);
    if (!s || s->empty())
        return std::nullopt;
    return parse_iso(*s);
}

// A readable snooze replaces the alarm's own time, even when it is later; an unreadable one falls
// back to that time.
std::optional<LocalDateTime> next_fire(const Fields& f) {
    if (!enabled(f))
        return std::nullopt;
    if (auto s = snooze_time(f))
        return s;
    return alarm_dt(f);
}

} // namespace

std::optional<LocalDateTime> alarm_dt(const Json& a) {
    return alarm_dt(gather(a));
}

std::optional<LocalDateTime> next_fire(const Json& a) {
    return next_fire(gather(a));
}

FireTimes fire_times(const Json& a) {
    Fields f = gather(a);
    FireTimes out;
    // Stricter than enabled(): a missing flag leaves this false although the alarm can still fire.
    out.enabled_set = f.enabled && f.enabled->is_boolean() && f.enabled->get<bool>();
    out.next_fire = next_fire(f);
    if (!out.next_fire)
        return out;
    out.due_from = out.next_fire;
    auto snooze = text(f.snooze_until);
    auto last = text(f.last_fired);
    // last_fired is ignored while a snooze is set, since the ring that was snoozed must not
    // silence the next one. Without a snooze, a 09:00 slot last fired at 09:00 or later is no
    // longer due, while a stamp from yesterday leaves it due.
    if (last && !last->empty() && !(snooze && !snooze->empty())) {
        auto lf = parse_iso(*last);
        if (lf && *lf >= *out.next_fire)
            out.due_from.reset();
    }
    return out;
}

std::optional<LocalDateTime> due_from(const Json& a) {
    return fire_times(a).due_from;
}

bool is_due(const Json& a, LocalDateTime ref) {
    auto from = due_from(a);
    return from && ref >= *from;
}

namespace {

// Moves one month on, cutting the day to the month's length. With anchor_day 31, 31 January goes
// to 28 February (29 in a leap year) and then to 31 March; stepping from the shortened day instead
// would stay on the 28th.
LocalDateTime step_month(LocalDateTime t, unsigned anchor_day) {
    auto day = floor<days>(t);
    auto tod = t - day;
    year_month_day ymd{day};
    year_month next = year_month{ymd.year(), ymd.month()} + months{1};
    unsigned last =
        static_cast<unsigned>(year_month_day_last{next.year(), month_day_last{next.month()}}.day());
    unsigned d = std::min(anchor_day, last);
    return local_days{next.year() / next.month() / std::chrono::day{d}} + tod;
}

} // namespace

void advance(Json& a, LocalDateTime current) {
    auto dt = alarm_dt(a);
    std::string rule = text_or(a, "repeat", "Once");
    // Cleared before the branches, so neither a finished alarm nor a moved one keeps an old snooze
    // that next_fire would prefer.
    a["snooze_until"] = nullptr;
    if (!dt || rule == "Once") {
        a["enabled"] = false;
        a["done"] = true;
        return;
    }
    LocalDateTime nxt = *dt;
    unsigned anchor = static_cast<unsigned>(year_month_day{floor<days>(*dt)}.day());
    // Steps until the slot is strictly later than current, so a slot equal to current moves on and
    // one already ahead stays. The cap bounds the work for very old dates: 4000 Daily steps cover
    // almost eleven years.
    for (int count = 0; nxt <= current && count < 4000; ++count) {
        if (rule == "Daily") {
            nxt += days{1};
        } else if (rule == "Weekdays") {
            nxt += days{1};
            // The working week of this rule runs Sunday to Thursday.
            while (weekday{floor<days>(nxt)} == Friday || weekday{floor<days>(nxt)} == Saturday)
                nxt += days{1};
        } else if (rule == "Weekly") {
            nxt += days{7};
        } else if (rule == "Monthly") {
            nxt = step_month(nxt, anchor);
        } else {
            // An unknown rule keeps its date and time, and the alarm is not finished.
            break;
        }
    }
    a["date"] = format_date(nxt);
    a["time"] = format_hm(nxt);
}

Json new_alarm(const Json& settings, LocalDateTime current, std::optional<LocalDateTime> when) {
    LocalDateTime at = when.value_or(current + minutes{10});
    // Keys are stored in the order they are assigned here, because Json keeps insertion order.
    Json a = Json::object();
    a["id"] = random_id(12);
    a["title"] = "";
    a["category"] = "Meeting";
    a["details"] = "";
    a["location"] = "";
    a["date"] = format_date(at);
    a["time"] = format_hm(at);
    a["repeat"] = "Once";
    a["priority"] = "High";
    a["sound"] = setting_text(settings, "sound");
    a["snooze_on"] = true;
    a["snooze_min"] = setting_int(settings, "snooze_minutes");
    a["enabled"] = true;
    a["done"] = false;
    a["snooze_until"] = nullptr;
    a["last_fired"] = nullptr;
    a["note_id"] = nullptr;
    a["created"] = format_iso(current);
    a["completed_note"] = "";
    return a;
}

namespace {

// A day's alarms by their time text, those with the same text in list order.
void by_time(std::vector<Json*>& list) {
    // Each time text is read once here instead of at every comparison. Plain text order matches
    // clock order as long as hours and minutes are zero-padded.
    std::vector<std::pair<std::string, Json*>> keyed;
    keyed.reserve(list.size());
    for (Json* a : list)
        keyed.emplace_back(text_or(*a, "time"), a);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (size_t i = 0; i < list.size(); ++i)
        list[i] = keyed[i].second;
}

} // namespace

// The pointers lead into alarms and become invalid when that array grows or loses elements.
std::vector<Json*> alarms_on(Json& alarms, year_month_day day) {
    std::vector<Json*> out;
    if (!alarms.is_array())
        return out;
    for (auto& a : alarms) {
        auto dt = alarm_dt(a);
        if (dt && year_month_day{floor<days>(*dt)} == day)
            out.push_back(&a);
    }
    by_time(out);
    return out;
}

std::map<year_month_day, std::vector<Json*>> alarms_by_day(Json& alarms, year_month_day first,
                                                           year_month_day last) {
    std::map<year_month_day, std::vector<Json*>> out;
    if (!alarms.is_array())
        return out;
    for (auto& a : alarms) {
        auto dt = alarm_dt(a);
        if (!dt)
            continue;
        const year_month_day day{floor<days>(*dt)};
        // Both ends of the range are included, and a day without alarms gets no entry in the map.
        if (day >= first && day <= last)
            out[day].push_back(&a);
    }
    for (auto& [day, list] : out)
        by_time(list);
    return out;
}

// True for an enabled alarm with a known repeat rule that rang for its current slot and was
// neither snoozed nor moved on since.
bool rang_unanswered(const Json& a) {
    // Most alarms never rang: the cheapest test first.
    if (!is_set(a, "last_fired") || !flag_of(a, "enabled", true) || is_set(a, "snooze_until"))
        return false;
    auto rule = text_or(a, "repeat", "Once");
    if (std::find(REPEATS.begin(), REPEATS.end(), rule) == REPEATS.end())
        return false;
    auto dt = alarm_dt(a);
    if (!dt)
        return false;
    // Dereferencing is sound because is_set above has established that last_fired is a non-empty
    // text.
    auto lf = parse_iso(*text_of(a, "last_fired"));
    return lf && *lf >= *dt;
}

} // namespace tw
