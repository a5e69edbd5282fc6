// Reads the small part of iCalendar (RFC 5545) a published calendar needs: folded
// lines, escaped text, dates and date-times, one recurrence rule per event,
// excluded dates, moved and cancelled occurrences. Pure functions over the text;
// the current time is an argument.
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

// One occurrence of an event, starting at a local date-time.
struct IcsOccurrence {
    std::shared_ptr<const IcsEventText> event;
    LocalDateTime start;

    const std::string& uid() const { return event->uid; }
    const std::string& title() const { return event->title; }
    const std::string& details() const { return event->details; }
    const std::string& location() const { return event->location; }
};

// A date or date-time as written: its wall time, and whether that wall time is UTC.
struct IcsTime {
    LocalDateTime wall;
    bool utc = false;
};

// Every occurrence from now minus 2 minutes to now plus days (both ends kept), in
// the order the events stand in the text and, within one event, by start.
// Throws IcsError when the window cannot be represented.
std::vector<IcsOccurrence> parse_ics(std::string_view text, long long days, LocalDateTime now);
std::vector<IcsOccurrence> parse_ics(std::string_view text, long long days = 60);

// Logical lines: CR LF, CR and LF end lines; a line starting with a blank or a tab
// continues the previous one without that character.
std::vector<std::string> _ics_unfold(std::string_view text);
// Text with \n \N \, \; \\ undone (in that order, one after another), trimmed.
std::string _ics_text(std::string_view value);
// A DATE (with VALUE=DATE in params: that day at 09:00) or DATE-TIME value; a UTC
// value ("...Z") keeps its UTC wall time and the flag. Nothing when unreadable.
std::optional<IcsTime> _ics_time(std::string_view value, std::string_view params);
// The same, as local time: a UTC value is converted with the offset in force at
// that instant. Throws IcsError when unreadable.
LocalDateTime _ics_datetime(std::string_view value, std::string_view params);
// Local offset from UTC now, whole seconds.
std::chrono::seconds _utc_offset();

// Occurrences of a recurrence rule from start up to horizon (local), without the
// excluded local date-times, ascending. A start in UTC recurs in UTC and each
// occurrence is converted at its own instant. Only occurrences at or after `from`
// are listed (default: all); rules are fast-forwarded to it, so a series that began
// long ago still yields its recent dates. At most 800 rounds are stepped from there.
std::vector<LocalDateTime> _rrule_dates(const IcsTime& start, std::string_view rule, LocalDateTime horizon,
                                        const std::vector<LocalDateTime>& exdates,
                                        std::optional<LocalDateTime> from = std::nullopt);
inline std::vector<LocalDateTime> _rrule_dates(LocalDateTime start, std::string_view rule,
                                               LocalDateTime horizon,
                                               const std::vector<LocalDateTime>& exdates) {
    return _rrule_dates(IcsTime{start, false}, rule, horizon, exdates);
}

} // namespace tw
