// Recurrence rules (RFC 5545 RRULE): reading the rule text and walking its
// occurrences in the frame of the series start (wall-clock seconds of that frame,
// counted from 1 January 1970 00:00).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw {

enum class RecurFreq { None, Secondly, Minutely, Hourly, Daily, Weekly, Monthly, Yearly };

// The candidates one series may look at (days scanned, date-times generated)
// before its walk stops: enough for any real calendar, and it keeps a rule with
// many BY-parts from turning into billions of candidates.
constexpr long long RECUR_MAX_WORK = 4'000'000;

struct RecurRule {
    RecurFreq freq = RecurFreq::None;
    // A rule this reader cannot walk (no or unknown FREQ, RSCALE, a
    // BY-value out of range): the series is its start alone.
    bool start_only = true;
    long long interval = 1;
    long long count = 0; // 0: no limit
    std::string until;   // as written; the caller reads it in the series' frame
    int wkst = 0;        // Monday = 0 ... Sunday = 6
    std::vector<int> bymonth, byweekno, byyearday, bymonthday, byhour, byminute, bysecond, bysetpos;
    std::vector<std::pair<int, int>> byday; // (ordinal or 0, weekday Monday = 0)
};

RecurRule parse_recur(std::string_view text);

// Calls emit with each occurrence from start on, ascending, until emit returns
// false, the series ends (COUNT, until), the periods pass `to` or the year 9999,
// or the work bound is reached. A rule without COUNT skips the periods that end
// before `from`. Returns false only when the work bound cut the walk short.
bool recur_walk(const RecurRule& rule, long long start, std::optional<long long> until, long long from,
                long long to, const std::function<bool(long long)>& emit);

} // namespace tw
