// Reads the part of iCalendar (RFC 5545) a published calendar needs: folded
// lines, escaped text, dates and date-times in their time zones, recurrence rules,
// extra and excluded dates, moved and cancelled occurrences. Pure functions over
// the text; the current time is an argument.
#pragma once

#include "model/time.h"

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// A failure of a whole read (a window that cannot be represented).
class IcsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The texts of one event, shared by all its occurrences: a feed may repeat a
// long description hundreds of times.
struct IcsEventText {
    std::string uid, title, details, location;
};

// One occurrence of an event, starting at a local date-time (the instant `utc`).
struct IcsOccurrence {
    std::shared_ptr<const IcsEventText> event;
    LocalDateTime start;
    std::chrono::sys_seconds utc{};

    const std::string& uid() const { return event->uid; }
    const std::string& title() const { return event->title; }
    const std::string& details() const { return event->details; }
    const std::string& location() const { return event->location; }
};

// A date or date-time as written: its wall time, whether that wall time is UTC,
// and else the zone it names (TZID), if any.
struct IcsTime {
    LocalDateTime wall{};
    bool utc = false;
    std::string tzid;

    IcsTime() = default;
    IcsTime(LocalDateTime w, bool u, std::string zone = {}) : wall(w), utc(u), tzid(std::move(zone)) {}
};

// The work one read of a feed may spend on its rules and zones, in candidates
// (days looked at, date-times made): a fixed part and a part that grows with the
// text, far above what real calendars need.
inline constexpr long long ICS_BASE_WORK = 16'000'000;
inline constexpr long long ICS_WORK_PER_BYTE = 16;

// What one read found: the occurrences, and whether the rules needed more work
// than a read may spend (the series and zones read after that point yield what
// they found so far; events without a rule are all there).
struct IcsRead {
    std::vector<IcsOccurrence> occurrences;
    bool too_complex = false;
};

// Every occurrence from now minus 2 minutes to now plus days (both ends kept), in
// the order the events stand in the text and, within one event, by start.
// Throws IcsError when the window cannot be represented.
std::vector<IcsOccurrence> parse_ics(std::string_view text, long long days, LocalDateTime now);
// The same as a sync imports it: a series that repeats more often than hourly
// gives at most one occurrence an hour, each an hour or more after the one before.
IcsRead read_ics(std::string_view text, long long days, LocalDateTime now);
std::vector<IcsOccurrence> parse_ics(std::string_view text, long long days = 60);

// Logical lines: CR LF, CR and LF end lines; a line starting with a blank or a tab
// continues the previous one without that character.
std::vector<std::string> _ics_unfold(std::string_view text);
// Text with \n \N \, \; \\ undone (in that order, one after another), trimmed.
std::string _ics_text(std::string_view value);
// A DATE (eight digits, or VALUE=DATE in params: that day at 09:00) or DATE-TIME
// value; a UTC value ("...Z") keeps its UTC wall time and the flag, another keeps
// the TZID of params. Nothing when unreadable.
std::optional<IcsTime> _ics_time(std::string_view value, std::string_view params);
// The same, as local time: a UTC value, or one in a zone the system knows, is
// converted at that instant. Throws IcsError when unreadable.
LocalDateTime _ics_datetime(std::string_view value, std::string_view params);
// Local offset from UTC now, whole seconds.
std::chrono::seconds _utc_offset();

// Occurrences of a recurrence rule from start up to horizon (local), without the
// excluded local date-times, ascending. A start in UTC or in a zone recurs in that
// frame and each occurrence is converted at its own instant. Only occurrences at
// or after `from` are listed (default: all); a rule without COUNT is fast-forwarded
// to it, so a series that began long ago still yields its recent dates. The work
// per series is bounded (RECUR_MAX_WORK).
std::vector<LocalDateTime> _rrule_dates(const IcsTime& start, std::string_view rule, LocalDateTime horizon,
                                        const std::vector<LocalDateTime>& exdates,
                                        std::optional<LocalDateTime> from = std::nullopt);
inline std::vector<LocalDateTime> _rrule_dates(LocalDateTime start, std::string_view rule,
                                               LocalDateTime horizon,
                                               const std::vector<LocalDateTime>& exdates) {
    return _rrule_dates(IcsTime{start, false}, rule, horizon, exdates);
}

} // namespace tw
