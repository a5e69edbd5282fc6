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

// The work one read may spend walking rules, in candidates (days scanned,
// date-times generated, times of day listed). A feed's read shares one budget
// among all its series and zones, so no feed can keep a sync busy for long; each
// walk also stops at RECUR_MAX_WORK, so one series cannot take it all.
class RecurBudget {
public:
    explicit RecurBudget(long long units) : left_(units) {}
    // False once the budget does not cover `units` (and from then on).
    bool spend(long long units) {
        if (units > left_) {
            left_ = 0;
            cut_ = true;
            return false;
        }
        left_ -= units;
        return true;
    }
    // Some walk was cut short: by this budget, or by its own bound.
    bool cut() const { return cut_; }
    void note_cut() { cut_ = true; }

private:
    long long left_;
    bool cut_ = false;
};

// Calls emit with each occurrence from start on, ascending, until emit returns
// false, the series ends (COUNT, until), the periods pass `to` or the year 9999,
// or the work bound is reached (the budget, or RECUR_MAX_WORK for this walk). A
// rule without COUNT skips the periods that end before `from`. Returns false only
// when the work bound cut the walk short.
bool recur_walk(const RecurRule& rule, long long start, std::optional<long long> until, long long from,
                long long to, const std::function<bool(long long)>& emit, RecurBudget& budget);
// The same with a budget of RECUR_MAX_WORK of its own.
bool recur_walk(const RecurRule& rule, long long start, std::optional<long long> until, long long from,
                long long to, const std::function<bool(long long)>& emit);

} // namespace tw
