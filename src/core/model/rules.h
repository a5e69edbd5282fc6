// The alarm vocabulary and the rules that read an alarm against the clock.
// No rule reads the clock itself: the current time is always an argument.
#pragma once

#include "model/accent_colours.h"
#include "model/records.h"
#include "model/time.h"

#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace tw {

struct Category {
    std::string_view name, glyph, colour;
};
inline constexpr std::array<Category, 8> CATEGORIES{{
    {"Meeting", "\u25A3", BLUE},
    {"Class", "\u25B2", PURPLE},
    {"Work Task", "\u25A0", ORANGE},
    {"Call", "\u260E", GREEN},
    {"Medicine", "\u271A", PINK},
    {"Payment", "\u25C8", SAND},
    {"Personal", "\u25CF", TEAL},
    {"Other", "\u25C6", MUTED},
}};
// Glyph and colour of a category; a name outside the table looks like "Other".
const Category& CAT_MAP(std::string_view name);

struct Priority {
    std::string_view name, colour;
    int blink_ms;
};
inline constexpr std::array<Priority, 3> PRIORITIES{{
    {"Normal", BLUE, 700},
    {"High", ORANGE, 470},
    {"Critical", RED, 250},
}};
// The priority of that name, or the fallback's (the popup reads unknown as "High",
// the cards and calendar as "Normal").
const Priority& priority_or(std::string_view name, std::string_view fallback);

inline constexpr std::array<std::string_view, 5> REPEATS{"Once", "Daily", "Weekdays", "Weekly", "Monthly"};
inline constexpr std::array<int, 8> SNOOZE_CHOICES{1, 2, 3, 5, 10, 15, 20, 30};

// The regular date-time from `date` and `time`; nothing when unreadable.
std::optional<LocalDateTime> alarm_dt(const Json& a);
// When the alarm next fires: its snooze time while snoozed, else its regular time.
std::optional<LocalDateTime> next_fire(const Json& a);
// The time from which the alarm is due: its next firing, unless it already rang
// for that firing. Nothing when it is not due at any time until the record changes.
std::optional<LocalDateTime> due_from(const Json& a);
// Both times from one reading of the record, and whether `enabled` is set to true.
struct FireTimes {
    std::optional<LocalDateTime> next_fire, due_from;
    bool enabled_set = false;
};
FireTimes fire_times(const Json& a);
// Whether the alarm must start ringing at ref.
bool is_due(const Json& a, LocalDateTime ref);
// Completes the alarm: a one-time alarm is finished, a repeating one moves to
// its first slot strictly after current. Changes a in place; does not save.
void advance(Json& a, LocalDateTime current);
// A new alarm record for when (default: current + 10 minutes), not yet stored.
Json new_alarm(const Json& settings, LocalDateTime current, std::optional<LocalDateTime> when = std::nullopt);
// Alarms whose regular date is day, by time text; equal times keep store order.
std::vector<Json*> alarms_on(Json& alarms, std::chrono::year_month_day day);
// alarms_on for every day from first to last, in one pass over the alarms.
std::map<std::chrono::year_month_day, std::vector<Json*>>
alarms_by_day(Json& alarms, std::chrono::year_month_day first, std::chrono::year_month_day last);
// An alarm that started ringing and was never answered (the program ended while
// its popup was open): it rings again once at the next start.
bool rang_unanswered(const Json& a);

} // namespace tw
