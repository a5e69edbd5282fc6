/*
 * Turns the text of a recurrence rule into a checked rule, then lists the date-times that rule
 * produces within a range. The walk steps through periods of the rule's frequency (years, months,
 * weeks, days, or shorter spans of a day). For each period it collects the matching days, combines
 * them with a list of times and passes the results on in ascending order. The walk relies on the
 * ranges enforced while parsing, such as months from 1 to 12 and an interval of at least 1. A work
 * budget is charged along the way, so a costly rule stops early and reports it.
 */
#include "feed/recur.h"
#include "model/text.h"
#include "platform/civil_days.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace tw {

namespace {

constexpr long long DAY = 86400;
// Larger intervals are all alike: no second occurrence fits in the date range.
constexpr long long MAX_INTERVAL = 1'000'000'000;

using civil::Civil;
using civil::civil_from_days;
using civil::days_from_civil;
using civil::floor_div;
using civil::is_leap;

// The + 7 keeps the value positive for days before 1970, because % takes the sign of its left
// side: day -1 gives (-1 + 10) % 7 = 2, a Wednesday.
int weekday_of(long long day) { // Monday = 0; day 0 was a Thursday
    return static_cast<int>(((day % 7) + 7 + 3) % 7);
}

unsigned month_length(long long y, unsigned m) {
    static constexpr unsigned len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : len[m - 1];
}

const long long LAST_DAY = days_from_civil(9999, 12, 31);

// The first day of week 1 of year y: the week (starting on wkst) that holds at
// least four days of that year.
long long week1_start(long long y, int wkst) {
    // delta is how many days into its week 1 January falls. Up to 3 leaves at least four days of
    // that week in the year, so it is week 1; otherwise week 1 is the next one. With Monday weeks,
    // 1 January 2021 is a Friday, delta is 4 and week 1 starts on 4 January; 1 January 2020 is a
    // Wednesday, delta is 2 and week 1 starts on 30 December 2019.
    long long j = days_from_civil(y, 1, 1);
    int delta = (weekday_of(j) - wkst + 7) % 7;
    return delta <= 3 ? j - delta : j + 7 - delta;
}

// Compares with upper-case codes only; parse_recur raises the whole rule to upper case before any
// value gets here.
int weekday_code(std::string_view two) {
    static constexpr std::string_view codes[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
    for (int i = 0; i < 7; ++i)
        if (two == codes[i])
            return i;
    return -1;
}

// A signed whole number of at most 9 digits.
std::optional<int> small_int(std::string_view v) {
    v = trim(v);
    const bool sign = !v.empty() && (v[0] == '+' || v[0] == '-');
    // The sign is not counted as a digit. Nine digits stay below the limit of a 32-bit int, which
    // is what makes the cast below lossless.
    if (v.size() - sign > 9)
        return std::nullopt;
    if (auto n = parse_whole(v))
        return static_cast<int>(*n);
    return std::nullopt;
}

template <class F> bool each_piece(std::string_view list, F f) {
    size_t b = 0;
    // The <= lets an empty piece at the end reach f: "1,2," yields "1", "2" and "". The loop ends
    // when b moves to size + 1.
    while (b <= list.size()) {
        size_t e = list.find(',', b);
        if (e == std::string_view::npos)
            e = list.size();
        if (!f(list.substr(b, e - b)))
            return false;
        b = e + 1;
    }
    return true;
}

// A list of numbers in [lo, hi]; `signed_nonzero`: also -hi..-lo, never 0.
bool read_list(std::string_view v, int lo, int hi, bool signed_nonzero, std::vector<int>& out) {
    return each_piece(v, [&](std::string_view p) {
        auto n = small_int(p);
        if (!n)
            return false;
        // The range is tested on the magnitude, while the signed number is stored: with 1 to 31
        // and signed_nonzero, -31 passes and 0 or -32 fails. Numbers before a bad piece stay in
        // out, but the failure makes parse_recur mark the rule start_only, so the walk does not
        // use them.
        int a = signed_nonzero && *n < 0 ? -*n : *n;
        if (a < lo || a > hi || (signed_nonzero && *n == 0) || (!signed_nonzero && *n < 0))
            return false;
        out.push_back(*n);
        return true;
    });
}

// Pieces that name no weekday are skipped; a weekday with an unreadable ordinal,
// or a list of nothing but such pieces, fails the rule.
bool read_byday(std::string_view v, std::vector<std::pair<int, int>>& out) {
    bool ok = each_piece(v, [&](std::string_view p) {
        p = trim(p);
        int wd = p.size() >= 2 ? weekday_code(p.substr(p.size() - 2)) : -1;
        if (wd < 0)
            return true;
        // The weekday is the last two characters and whatever stands before it is the ordinal:
        // "-1FR" becomes (-1, 4), and "MO" becomes (0, 0), where ordinal 0 means every such
        // weekday.
        std::string_view ord = p.substr(0, p.size() - 2);
        int n = 0;
        if (!ord.empty()) {
            auto o = small_int(ord);
            if (!o || *o == 0 || *o > 53 || *o < -53)
                return false;
            n = *o;
        }
        out.emplace_back(n, wd);
        return true;
    });
    return ok && !out.empty();
}

// Falls back to 1 for an empty, unreadable, zero or negative value, so the walk can divide by the
// interval and each period lies after the one before.
long long read_interval(std::string_view v) {
    v = trim(v);
    bool neg = false;
    if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
        neg = v[0] == '-';
        v.remove_prefix(1);
    }
    if (v.empty())
        return 1;
    long long n = 0;
    for (char c : v) {
        if (c < '0' || c > '9')
            return 1;
        // Capping at each digit, not after the loop, keeps n * 10 far inside 64 bits however many
        // digits the text has.
        n = std::min(MAX_INTERVAL, n * 10 + (c - '0'));
    }
    return neg || n < 1 ? 1 : n;
}

bool has(const std::vector<int>& v, int x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

// A position among n counted from 1 (or from the end when negative) matches v.
bool matches_pos(const std::vector<int>& list, int pos, int n) {
    for (int v : list)
        if (v == pos || (v < 0 && n + v + 1 == pos))
            return true;
    return false;
}

} // namespace

RecurRule parse_recur(std::string_view text) {
    // The string views collected below point into this copy, so it must stay unchanged until they
    // have been read. UNTIL outlives the function and is therefore copied into the rule.
    std::string up(text);
    for (char& c : up)
        c = upper(c);
    // A later key replaces an earlier one.
    std::optional<std::string_view> freq, interval, count, until, wkst, rscale;
    std::optional<std::string_view> by[9];
    // The order is shared with lists further down: by_names[i] fills lists[i] for the first eight,
    // and BYDAY at index 8 is read separately by read_byday.
    static constexpr std::string_view by_names[9] = {"BYMONTH",    "BYWEEKNO", "BYYEARDAY",
                                                     "BYMONTHDAY", "BYHOUR",   "BYMINUTE",
                                                     "BYSECOND",   "BYSETPOS", "BYDAY"};
    size_t b = 0;
    while (b <= up.size()) {
        size_t e = up.find(';', b);
        if (e == std::string::npos)
            e = up.size();
        std::string_view piece = std::string_view(up).substr(b, e - b);
        b = e + 1;
        size_t eq = piece.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view key = trim(piece.substr(0, eq)), value = trim(piece.substr(eq + 1));
        if (key == "FREQ")
            freq = value;
        else if (key == "INTERVAL")
            interval = value;
        else if (key == "COUNT")
            count = value;
        else if (key == "UNTIL")
            until = value;
        else if (key == "WKST")
            wkst = value;
        else if (key == "RSCALE")
            rscale = value;
        for (int i = 0; i < 9; ++i)
            if (key == by_names[i])
                by[i] = value;
    }

    RecurRule r;
    if (freq)
        r.freq = *freq == "SECONDLY"   ? RecurFreq::Secondly
                 : *freq == "MINUTELY" ? RecurFreq::Minutely
                 : *freq == "HOURLY"   ? RecurFreq::Hourly
                 : *freq == "DAILY"    ? RecurFreq::Daily
                 : *freq == "WEEKLY"   ? RecurFreq::Weekly
                 : *freq == "MONTHLY"  ? RecurFreq::Monthly
                 : *freq == "YEARLY"   ? RecurFreq::Yearly
                                       : RecurFreq::None;
    if (interval)
        r.interval = read_interval(*interval);
    // A COUNT that is not all digits leaves 0, which means no limit. Leading zeros are dropped
    // before the length test, so "0000000000005" is still 5.
    if (count && !count->empty() &&
        std::all_of(count->begin(), count->end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::string_view digits = *count;
        while (digits.size() > 1 && digits[0] == '0')
            digits.remove_prefix(1);
        // More than any series can step within the date range: no limit.
        r.count = digits.size() > 12 ? 0 : parse_whole(digits).value_or(0);
    }
    if (until)
        r.until = std::string(*until);
    if (wkst && weekday_code(*wkst) >= 0)
        r.wkst = weekday_code(*wkst);

    bool ok = true;
    struct ListPart {
        std::vector<int>& out;
        int lo, hi;
        bool signed_nonzero;
    } lists[8] = {{r.bymonth, 1, 12, false},   {r.byweekno, 1, 53, true}, {r.byyearday, 1, 366, true},
                  {r.bymonthday, 1, 31, true}, {r.byhour, 0, 23, false},  {r.byminute, 0, 59, false},
                  {r.bysecond, 0, 59, false},  {r.bysetpos, 1, 366, true}};
    // An empty BY-value counts as absent. Once one list fails, ok stays false and the later ones
    // are not read, since the rule is reduced to its start anyway.
    for (int i = 0; i < 8; ++i)
        if (by[i] && !by[i]->empty())
            ok = ok && read_list(*by[i], lists[i].lo, lists[i].hi, lists[i].signed_nonzero, lists[i].out);
    if (by[8] && !by[8]->empty())
        ok = ok && read_byday(*by[8], r.byday);
    // An ordinal means "nth in the month or year"; finer frequencies take the weekday alone.
    if (r.freq != RecurFreq::Monthly && r.freq != RecurFreq::Yearly)
        for (auto& d : r.byday)
            d.first = 0;
    r.start_only = !ok || rscale || r.freq == RecurFreq::None;
    return r;
}

bool recur_walk(const RecurRule& r, long long start, std::optional<long long> until, long long from,
                long long to, const std::function<bool(long long)>& emit) {
    RecurBudget own(RECUR_MAX_WORK);
    return recur_walk(r, start, until, from, to, emit, own);
}

bool recur_walk(const RecurRule& r, long long start, std::optional<long long> until, long long from,
                long long to, const std::function<bool(long long)>& emit, RecurBudget& feed) {
    // This walk's share: RECUR_MAX_WORK at most, and what the read has left.
    struct Share {
        RecurBudget& feed;
        long long used = 0;
        // The two limits act differently. Exceeding this walk's own share only notes the cut and
        // leaves the feed's budget for other series, while a refusal by feed.spend empties that
        // budget for every later walk that shares it.
        bool spend(long long units) {
            used += units;
            if (used > RECUR_MAX_WORK) {
                feed.note_cut();
                return false;
            }
            return feed.spend(units);
        }
    } budget{feed};
    // The range start plays no part here: the start is emitted even when it lies before `from`.
    // What emit returns is ignored because nothing follows.
    if (r.start_only) {
        if (start <= to && (!until || start <= *until))
            emit(start);
        return true;
    }
    // Floor division keeps tod within 0 to 86399 for starts before 1970 too: start -1 gives day -1
    // and tod 86399.
    const long long sday = floor_div(start, DAY), tod = start - sday * DAY;
    const int sh = static_cast<int>(tod / 3600), smin = static_cast<int>(tod / 60 % 60),
              ssec = static_cast<int>(tod % 60);
    const Civil c0 = civil_from_days(sday);
    const long long iv = r.interval;

    // What the rule leaves open comes from the start.
    std::vector<int> bymonth = r.bymonth, bymonthday = r.bymonthday;
    unsigned plain_days = 0; // weekdays without ordinal, a bit each
    std::vector<std::pair<int, int>> nth;
    for (auto [n, wd] : r.byday) {
        if (n == 0)
            plain_days |= 1u << wd;
        else
            nth.emplace_back(n, wd);
    }
    // The start supplies the day only when no BY-part selects days. A yearly rule with BYMONTH=3,6
    // that starts on the 15th falls on 15 March and 15 June. A monthly rule starting on the 31st
    // skips shorter months, because no day there matches. Daily and shorter periods need no
    // default, as each lies within a single day.
    if (r.byweekno.empty() && r.byyearday.empty() && r.bymonthday.empty() && r.byday.empty()) {
        if (r.freq == RecurFreq::Yearly) {
            if (bymonth.empty())
                bymonth = {static_cast<int>(c0.m)};
            bymonthday = {static_cast<int>(c0.d)};
        } else if (r.freq == RecurFreq::Monthly) {
            bymonthday = {static_cast<int>(c0.d)};
        } else if (r.freq == RecurFreq::Weekly) {
            plain_days = 1u << weekday_of(sday);
        }
    }
    const bool any_byday = plain_days || !nth.empty();
    // nth weekday of the month, or of the year in a yearly rule without BYMONTH.
    const bool nth_in_month = r.freq == RecurFreq::Monthly || !r.bymonth.empty();
    // Order and uniqueness matter beyond tidiness: the times built from these lists must ascend,
    // and a repeated value would be emitted twice and counted twice against COUNT.
    auto sorted = [](std::vector<int> v, int dflt) {
        if (v.empty())
            v.push_back(dflt);
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    };
    const std::vector<int> hours = sorted(r.byhour, sh), minutes = sorted(r.byminute, smin),
                           secs = sorted(r.bysecond, ssec);
    std::vector<int> setpos = r.bysetpos;

    // The times of every matching day (a day or longer), or the offsets inside one
    // period (an hour: minutes and seconds; a minute: seconds): the same for every
    // period, so listed once.
    std::vector<int> times; // seconds
    {
        const bool hourly = r.freq == RecurFreq::Hourly, minutely = r.freq == RecurFreq::Minutely;
        const size_t n = hourly                          ? minutes.size() * secs.size()
                         : minutely                      ? secs.size()
                         : r.freq == RecurFreq::Secondly ? 1
                                                         : hours.size() * minutes.size() * secs.size();
        // Charged before the list is built, so a refused budget also avoids the allocation.
        if (!budget.spend(static_cast<long long>(n)))
            return false;
        times.reserve(n);
        if (hourly) {
            for (int mi : minutes)
                for (int s : secs)
                    times.push_back(mi * 60 + s);
        } else if (minutely) {
            times = secs;
        } else if (r.freq == RecurFreq::Secondly) {
            times.push_back(0);
        } else {
            // The hour is the outer loop so the list comes out ascending. BYHOUR=9,17 with
            // BYMINUTE=0,30 and second 0 gives 32400, 34200, 61200, 63000.
            for (int h : hours)
                for (int mi : minutes)
                    for (int s : secs)
                        times.push_back(h * 3600 + mi * 60 + s);
        }
    }
    // A yearly rule that names its months (and no weeks or year days) looks at
    // those months only.
    std::vector<int> scan_months;
    // This uses the local bymonth, which may have been filled from the start, so a plain yearly
    // rule scans one month and not the whole year. Sorting the months keeps the collected days
    // ascending.
    if (r.freq == RecurFreq::Yearly && !bymonth.empty() && r.byweekno.empty() && r.byyearday.empty())
        scan_months = sorted(bymonth, 0);

    // Week-numbering years, cached by year.
    long long wk_year = LLONG_MIN, wk_prev = 0, wk_this = 0, wk_next = 0, wk_after = 0;
    // Days around New Year can belong to a week of the neighbouring year, hence the starts of four
    // week-years. With Monday weeks, 1 January 2021 lies before wk_this (4 January), so it is
    // counted from 30 December 2019: 368 / 7 + 1 = 53, in a year of 371 / 7 = 53 weeks. It matches
    // both 53 and -1.
    auto weekno_matches = [&](long long d, long long y) {
        if (wk_year != y) {
            wk_year = y;
            wk_prev = week1_start(y - 1, r.wkst);
            wk_this = week1_start(y, r.wkst);
            wk_next = week1_start(y + 1, r.wkst);
            wk_after = week1_start(y + 2, r.wkst);
        }
        long long w0 = wk_this, w1 = wk_next;
        if (d < wk_this) {
            w0 = wk_prev;
            w1 = wk_this;
        } else if (d >= wk_next) {
            w0 = wk_next;
            w1 = wk_after;
        }
        return matches_pos(r.byweekno, static_cast<int>((d - w0) / 7 + 1), static_cast<int>((w1 - w0) / 7));
    };

    // The month, week, year-day and month-day parts must all hold. Within BYDAY one match is
    // enough, either a plain weekday or an nth one.
    auto day_matches = [&](long long d) {
        Civil c = civil_from_days(d);
        if (!bymonth.empty() && !has(bymonth, static_cast<int>(c.m)))
            return false;
        long long jan1 = days_from_civil(c.y, 1, 1);
        int ylen = is_leap(c.y) ? 366 : 365, mlen = static_cast<int>(month_length(c.y, c.m));
        if (!r.byweekno.empty() && !weekno_matches(d, c.y))
            return false;
        if (!r.byyearday.empty() && !matches_pos(r.byyearday, static_cast<int>(d - jan1 + 1), ylen))
            return false;
        if (!bymonthday.empty() && !matches_pos(bymonthday, static_cast<int>(c.d), mlen))
            return false;
        if (!any_byday)
            return true;
        int wd = weekday_of(d);
        if (plain_days >> wd & 1)
            return true;
        long long lo = nth_in_month ? d - c.d + 1 : jan1;
        long long hi = nth_in_month ? lo + mlen - 1 : jan1 + ylen - 1;
        // The weekday's position is counted from both ends of the month or year. Friday 29
        // November 2024 gives pos = 28 / 7 + 1 = 5 and neg = -(1 / 7 + 1) = -1, so both 5FR and
        // -1FR match.
        int pos = static_cast<int>((d - lo) / 7 + 1), neg = -static_cast<int>((hi - d) / 7 + 1);
        for (auto [n, w] : nth)
            if (w == wd && (n == pos || n == neg))
                return true;
        return false;
    };

    // Months are numbered in one running count, zero-based within the year, so adding an interval
    // carries over year ends; m / 12 and m % 12 + 1 turn a number back into year and month.
    const long long month0 = c0.y * 12 + c0.m - 1;
    // Intervals count whole weeks from the one that holds the start, so WKST decides where that
    // week begins. For a start on a Sunday, WKST=MO puts week0 six days earlier, and WKST=SU puts
    // it on the start itself.
    const long long week0 = sday - (weekday_of(sday) - r.wkst + 7) % 7;
    // Periods shorter than a day: their length, and the first one's number.
    const long long unit = r.freq == RecurFreq::Hourly     ? 3600
                           : r.freq == RecurFreq::Minutely ? 60
                           : r.freq == RecurFreq::Secondly ? 1
                                                           : 0;
    // Short periods begin on full hours or minutes, not at the start's own time: an hourly series
    // from 09:40 has periods from 09:00, and the offset 2400 brings back the 40 minutes.
    const long long unit0 = unit ? floor_div(start, unit) : 0;

    // Periods that end before `from` hold nothing the caller wants; with COUNT they
    // must still be counted, so only a rule without one skips them.
    long long k = 0;
    // The division rounds down to a whole number of intervals, which keeps the series on its own
    // grid: daily with interval 3 and `from` ten days after the start gives k = 3, so the walk
    // resumes at day 9. Single occurrences are not compared with `from`, so emit can still receive
    // some that lie before it.
    if (!r.count && from > start) {
        long long fday = floor_div(from, DAY);
        Civil cf = civil_from_days(fday);
        switch (r.freq) {
        case RecurFreq::Yearly:
            k = floor_div(cf.y - c0.y, iv);
            break;
        case RecurFreq::Monthly:
            k = floor_div(cf.y * 12 + cf.m - 1 - month0, iv);
            break;
        case RecurFreq::Weekly:
            k = floor_div(fday - week0, iv * 7);
            break;
        case RecurFreq::Daily:
            k = floor_div(fday - sday, iv);
            break;
        default:
            k = floor_div(floor_div(from, unit) - unit0, iv);
            break;
        }
        k = std::max(0LL, k);
    }

    long long n = 0;
    std::vector<long long> days;
    std::vector<int> sub_times; // a period shorter than a day: its times of day
    std::vector<long long> picks;
    for (;; ++k) {
        long long lo = 0, hi = 0, period_start = 0;
        // Stays -1 for a day or longer; 0 or more tells the code below that the times must be
        // placed inside one hour, minute or second.
        long long sub = -1; // where in its day a period shorter than a day starts
        switch (r.freq) {
        case RecurFreq::Yearly: {
            long long y = c0.y + k * iv;
            if (y > 9999)
                return true;
            lo = days_from_civil(y, 1, 1);
            hi = days_from_civil(y, 12, 31);
            break;
        }
        case RecurFreq::Monthly: {
            long long m = month0 + k * iv;
            if (m / 12 > 9999)
                return true;
            lo = days_from_civil(m / 12, static_cast<unsigned>(m % 12 + 1), 1);
            hi = lo + month_length(m / 12, static_cast<unsigned>(m % 12 + 1)) - 1;
            break;
        }
        case RecurFreq::Weekly:
            lo = week0 + k * iv * 7;
            hi = lo + 6;
            break;
        case RecurFreq::Daily:
            lo = hi = sday + k * iv;
            break;
        default: {
            long long t0 = (unit0 + k * iv) * unit;
            lo = hi = floor_div(t0, DAY);
            sub = t0 - lo * DAY;
            break;
        }
        }
        if (lo > LAST_DAY)
            return true;
        // Later periods start later still, so once one begins after `to` or `until` the walk can
        // end, even if this rule has found no matching day at all.
        period_start = lo * DAY + std::max(0LL, sub);
        if (period_start > to || (until && period_start > *until))
            return true;

        days.clear();
        // False means the budget ran out, not that no day matched. The end is clamped because the
        // last week or other span may run past the year 9999.
        auto scan = [&](long long a, long long b) {
            b = std::min(b, LAST_DAY);
            if (b >= a && !budget.spend(b - a + 1))
                return false;
            for (long long d = a; d <= b; ++d)
                if (day_matches(d))
                    days.push_back(d);
            return true;
        };
        if (!budget.spend(1))
            return false;
        if (!scan_months.empty()) {
            const long long y = civil_from_days(lo).y;
            for (int m : scan_months) {
                long long first = days_from_civil(y, static_cast<unsigned>(m), 1);
                if (!scan(first, first + month_length(y, static_cast<unsigned>(m)) - 1))
                    return false;
            }
        } else if (!scan(lo, hi)) {
            return false;
        }
        if (days.empty())
            continue;
        const std::vector<int>* period_times = &times;
        if (sub >= 0) {
            int h = static_cast<int>(sub / 3600), mi = static_cast<int>(sub / 60 % 60),
                sc = static_cast<int>(sub % 60);
            // Only the BY-parts not yet covered by times act as filters here. BYMINUTE in an
            // hourly rule and BYSECOND in a minutely one already shaped the offsets, so testing
            // them against the period's own start would wrongly drop it.
            bool in = (r.byhour.empty() || has(r.byhour, h)) &&
                      (r.freq == RecurFreq::Hourly || r.byminute.empty() || has(r.byminute, mi)) &&
                      (r.freq != RecurFreq::Secondly || r.bysecond.empty() || has(r.bysecond, sc));
            if (!in)
                continue;
            if (!budget.spend(static_cast<long long>(times.size())))
                return false;
            // The period's own start: the hour (or minute) it begins, plus each offset.
            const long long base = r.freq == RecurFreq::Hourly     ? h * 3600LL
                                   : r.freq == RecurFreq::Minutely ? h * 3600LL + mi * 60LL
                                                                   : sub;
            sub_times.clear();
            for (int off : times)
                sub_times.push_back(static_cast<int>(base + off));
            period_times = &sub_times;
        }
        if (period_times->empty())
            continue;

        // One candidate; false when the series is over.
        bool over = false;
        // The first period can begin before the start, so earlier candidates are passed over
        // without counting towards COUNT: a weekly MO,WE rule starting on a Wednesday skips that
        // week's Monday. n grows only after emit accepts, so COUNT=3 ends the walk when a fourth
        // candidate turns up.
        auto take = [&](long long t) {
            if (t < start)
                return true;
            if ((until && t > *until) || t > to || (r.count && n >= r.count) || !emit(t)) {
                over = true;
                return false;
            }
            ++n;
            return true;
        };
        const std::vector<int>& tl = *period_times;
        const long long nt = static_cast<long long>(tl.size());
        const long long total = static_cast<long long>(days.size()) * nt;
        if (!setpos.empty()) {
            if (!budget.spend(static_cast<long long>(setpos.size())))
                return false;
            picks.clear();
            for (int p : setpos) {
                // Positions index the days and times as one ascending list without building it.
                // With 22 days and 2 times, total is 44 and -1 gives i = 43, which is days[21] and
                // tl[1]. Positions outside the list are dropped. Candidates before the start still
                // take up positions; take removes them afterwards.
                long long i = p > 0 ? p - 1 : total + p;
                if (i >= 0 && i < total)
                    picks.push_back(days[static_cast<size_t>(i / nt)] * DAY +
                                    tl[static_cast<size_t>(i % nt)]);
            }
            // Positions may be written in any order, and two may name the same candidate, as 1 and
            // -1 do when there is only one. Without these two steps the output could run backwards
            // or count a date-time twice.
            std::sort(picks.begin(), picks.end());
            picks.erase(std::unique(picks.begin(), picks.end()), picks.end());
            for (long long t : picks)
                if (!take(t))
                    break;
        } else {
            for (long long d : days) {
                for (int tt : tl) {
                    if (!budget.spend(1))
                        return false;
                    // This leaves only the loop over times; the check of over after it ends the
                    // loop over days.
                    if (!take(d * DAY + tt))
                        break;
                }
                if (over)
                    break;
            }
        }
        // A series that reached its end is a complete walk, so this returns true; false is kept
        // for an exhausted budget.
        if (over)
            return true;
    }
}

} // namespace tw
