/*
 * Turns iCalendar text into a flat list of local start times within a window around now. parse_ics
 * takes unfolded lines from LineReader, collects each event, and expands them only after the last
 * line, since a moved occurrence may stand before or after its series. expand has parse_rule read
 * the rule and Series compute the dates by arithmetic, jumping straight to the window however old
 * the series is. Times inside are plain seconds, and a series keeps the frame of its start, UTC or
 * local, until expand converts each result.
 */
#include "feed/ics.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <numeric>
#include <unordered_map>

namespace tw {

using namespace std::chrono;

namespace {

constexpr long long DAY = 86400;
constexpr long long WEEK = 7 * DAY;
// Rounds stepped per series from where the expansion starts.
constexpr int MAX_ROUNDS = 800;
// Larger intervals are all alike: no second occurrence fits in the date range.
constexpr long long MAX_INTERVAL = 1'000'000'000;
// Month index (year * 12 + month - 1) of December 9999, which is 119999.
constexpr long long LAST_MONTH = 9999LL * 12 + 11;
// More event times than any real calendar holds: a read stops there with an error
// rather than fill the memory (and the alarm list) from a hostile feed.
constexpr size_t MAX_OCCURRENCES = 100'000;

// Counts the seconds of the clock reading as it stands, with no time zone applied; at is the
// inverse.
long long sec(LocalDateTime t) {
    return t.time_since_epoch().count();
}
LocalDateTime at(long long s) {
    return LocalDateTime{seconds{s}};
}

// Rounds down where C++ division rounds toward zero. One second before 1970 gives -1 / 86400 = 0
// in C++ but -1 here, which is the right day. b must not be 0.
long long floor_div(long long a, long long b) {
    long long q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
long long ceil_div(long long a, long long b) {
    return -floor_div(-a, b);
}

long long day_number(int y, unsigned m, unsigned d) {
    return local_days{year{y} / month{m} / day{d}}.time_since_epoch().count();
}

// Monday = 0 ... Sunday = 6 of a day number (day 0, 1 January 1970, was a Thursday).
int weekday_of(long long day) {
    // Adding 7 before the final remainder keeps days before 1970 in range: day -1 gives (-1 + 7 +
    // 3) % 7 = 2, a Wednesday.
    return static_cast<int>(((day % 7) + 7 + 3) % 7);
}

bool is_leap(long long y) {
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

unsigned month_length(long long y, unsigned m) {
    static constexpr unsigned len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : len[m - 1];
}

const long long MIN_T = sec(make_dt(1, 1, 1));
const long long MAX_T = sec(make_dt(9999, 12, 31, 23, 59, 59));

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b]))
        ++b;
    while (e > b && is_blank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = upper(c);
    return out;
}

// Folds only a, so b must already be upper-case: "Uid" matches "UID", but "UID" does not match
// "uid". icontains passes its needle on as b, under the same rule.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != b[i])
            return false;
    return true;
}

bool icontains(std::string_view hay, std::string_view needle) {
    if (needle.size() > hay.size())
        return false;
    for (size_t i = 0; i + needle.size() <= hay.size(); ++i)
        if (iequals(hay.substr(i, needle.size()), needle))
            return true;
    return false;
}

// n decimal digits at s[pos]; nothing when any is not a digit.
std::optional<int> fixed_digits(std::string_view s, size_t pos, size_t n) {
    int v = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        // The length is tested for each character, so callers may ask for positions beyond a short
        // text and get nothing.
        if (i >= s.size() || s[i] < '0' || s[i] > '9')
            return std::nullopt;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// "YYYYMMDD" at the start of s, a real date from year 1 on: its day number.
std::optional<long long> read_date8(std::string_view s) {
    auto y = fixed_digits(s, 0, 4), m = fixed_digits(s, 4, 2), d = fixed_digits(s, 6, 2);
    // The month is checked before month_length uses it as a table index. Characters after the
    // eighth are not looked at; callers that care check the length themselves.
    if (!y || !m || !d || *y < 1 || *m < 1 || *m > 12 || *d < 1 ||
        static_cast<unsigned>(*d) > month_length(*y, static_cast<unsigned>(*m)))
        return std::nullopt;
    return day_number(*y, static_cast<unsigned>(*m), static_cast<unsigned>(*d));
}

LocalDateTime to_local(const IcsTime& t) {
    return t.utc ? local_from_utc(sys_seconds{t.wall.time_since_epoch()}) : t.wall;
}

// The UTC wall time of a local date-time (its own offset); the current offset when
// the platform cannot place it.
long long utc_of(LocalDateTime local) {
    if (auto u = utc_from_local(local))
        return u->time_since_epoch().count();
    return sec(local) - _utc_offset().count();
}

// Logical lines, one at a time; a line that was folded is joined in a buffer.
class LineReader {
public:
    explicit LineReader(std::string_view text) : t_(text) {}

    // The line handed out points into the text or, for a folded line, into buf_, so it holds only
    // until the next call.
    bool next(std::string_view& line) {
        if (done_)
            return false;
        std::string_view first = piece();
        if (pos_ >= t_.size() || (t_[pos_] != ' ' && t_[pos_] != '\t') || !ended_) {
            line = first;
            return true;
        }
        buf_.assign(first);
        while (ended_ && pos_ < t_.size() && (t_[pos_] == ' ' || t_[pos_] == '\t')) {
            // Drops exactly one blank per fold; a second one belongs to the text. "SUMMARY:Team",
            // a line end and then two blanks and "call" give "SUMMARY:Team call".
            ++pos_;
            buf_.append(piece());
        }
        line = buf_;
        return true;
    }

private:
    // The text up to the next line end; moves past that end. The text after the
    // last line end is a piece too, possibly empty.
    std::string_view piece() {
        size_t b = pos_, i = pos_, n = t_.size();
        while (i < n && t_[i] != '\n' && t_[i] != '\r')
            ++i;
        std::string_view out = t_.substr(b, i - b);
        if (i >= n) {
            done_ = true;
            ended_ = false;
            pos_ = n;
        } else {
            // A carriage return with its line feed is one line end; either of them alone is one
            // too.
            pos_ = i + ((t_[i] == '\r' && i + 1 < n && t_[i + 1] == '\n') ? 2 : 1);
            ended_ = true;
        }
        return out;
    }

    std::string_view t_;
    size_t pos_ = 0;
    bool done_ = false;
    bool ended_ = false; // the last piece ended with a line end, so another follows
    std::string buf_;
};

// Replaces every two-character pattern by one character, left to right, in place.
void replace_pair(std::string& s, char a, char b, char to) {
    // r reads and w writes. w never passes r, so nothing is overwritten before it is read. In x\,y
    // the comma goes to position 1, y moves from 3 to 2, and the text is cut to 3 characters.
    // Without any a in the text both are npos and nothing happens.
    size_t r = s.find(a), w = r, n = s.size();
    while (r != std::string::npos && r < n) {
        if (r + 1 < n && s[r + 1] == b) {
            s[w++] = to;
            r += 2;
        } else {
            s[w++] = s[r++];
        }
        // Copy the stretch up to the next candidate as one block.
        size_t next = s.find(a, r);
        size_t end = next == std::string::npos ? n : next;
        if (w != r)
            std::copy(s.begin() + static_cast<std::ptrdiff_t>(r),
                      s.begin() + static_cast<std::ptrdiff_t>(end),
                      s.begin() + static_cast<std::ptrdiff_t>(w));
        w += end - r;
        r = next;
    }
    if (w != std::string::npos && w < n)
        s.resize(w);
}

// ---- recurrence rules ----------------------------------------------------------

enum class Freq { None, Daily, Weekly, Monthly, Yearly };

struct Rule {
    Freq freq = Freq::None;
    bool unsupported = false; // a part this reader cannot honour: the start alone
    long long interval = 1;
    long long count = 0; // 0: no limit
    // Keeps its own UTC mark; expand brings it into the frame of the start before comparing.
    std::optional<IcsTime> until;
    std::vector<int> weekdays;                   // WEEKLY and DAILY, ascending, each once
    std::vector<std::pair<int, int>> month_days; // MONTHLY: (ordinal or 0, weekday)
};

// The index follows weekday_of, Monday = 0. The text must be upper-case, as parse_rule makes it.
int weekday_code(std::string_view two) {
    static constexpr std::string_view codes[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
    for (int i = 0; i < 7; ++i)
        if (two == codes[i])
            return i;
    return -1;
}

// INTERVAL as a whole number; anything else counts as 1, and the result is at least 1.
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
        // Capped at each digit, so the product stays near ten times MAX_INTERVAL and cannot
        // overflow however long the number is.
        n = std::min(MAX_INTERVAL, n * 10 + (c - '0'));
    }
    return neg || n < 1 ? 1 : n;
}

Rule parse_rule(std::string_view text) {
    // Keys and values are read upper-cased; a later key replaces an earlier one.
    const std::string up = upper(text);
    // These views point into up, so none may leave this function; the rule returned holds only
    // numbers and lists.
    std::optional<std::string_view> freq, interval, count, until, byday_v;
    bool other_by = false;
    size_t b = 0;
    // The last piece sets b to size + 1, which ends the loop. A closing semicolon gives an empty
    // piece, skipped for want of an equals sign.
    while (b <= up.size()) {
        size_t e = up.find(';', b);
        if (e == std::string::npos)
            e = up.size();
        std::string_view piece = std::string_view(up).substr(b, e - b);
        b = e + 1;
        size_t eq = piece.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view key = piece.substr(0, eq), value = piece.substr(eq + 1);
        if (key == "FREQ")
            freq = value;
        else if (key == "INTERVAL")
            interval = value;
        else if (key == "COUNT")
            count = value;
        else if (key == "UNTIL")
            until = value;
        else if (key == "BYDAY")
            byday_v = value;
        else if (key.starts_with("BY"))
            other_by = true;
    }

    Rule r;
    // Parts such as BYMONTHDAY or BYSETPOS change which dates a rule means. Ignoring them would
    // give wrong dates, so the series falls back to its start.
    r.unsupported = other_by;
    if (freq)
        r.freq = *freq == "DAILY"     ? Freq::Daily
                 : *freq == "WEEKLY"  ? Freq::Weekly
                 : *freq == "MONTHLY" ? Freq::Monthly
                 : *freq == "YEARLY"  ? Freq::Yearly
                                      : Freq::None;
    if (interval)
        r.interval = read_interval(*interval);
    // Anything but digits leaves count at 0, which stands for no limit.
    if (count && !count->empty() &&
        std::all_of(count->begin(), count->end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::string_view digits = *count;
        while (digits.size() > 1 && digits[0] == '0')
            digits.remove_prefix(1);
        // More than any series can step within the date range: no limit.
        r.count = digits.size() > 12 ? 0 : std::stoll(std::string(digits));
    }
    if (until && !until->empty()) {
        // A full date-time is tried first; a bare date is too short for it and falls through to
        // the next branch. 20250310 then ends the series at 23:59:59 on 10 March.
        if (auto t = _ics_time(*until, ""))
            r.until = t;
        else if (std::string_view v = trim(*until); v.size() == 8)
            if (auto d = read_date8(v)) // a bare date ends the series at the end of that day
                r.until = IcsTime{at(*d * DAY + DAY - 1), false};
    }
    const std::optional<std::string_view>& byday = byday_v;
    if (!byday || byday->empty())
        return r;
    if (r.freq == Freq::Yearly) {
        r.unsupported = true;
        return r;
    }
    std::string_view list = *byday;
    size_t pb = 0;
    while (pb <= list.size()) {
        size_t pe = list.find(',', pb);
        if (pe == std::string_view::npos)
            pe = list.size();
        std::string_view piece = list.substr(pb, pe - pb);
        pb = pe + 1;
        // The weekday is the last two characters and whatever stands before it is the ordinal:
        // "-1FR" becomes n = -1 and wd = 4.
        int wd = piece.size() >= 2 ? weekday_code(piece.substr(piece.size() - 2)) : -1;
        if (r.freq != Freq::Monthly) {
            // Weekly and daily rules take the weekday alone; other pieces are skipped.
            if (wd >= 0)
                r.weekdays.push_back(wd);
            continue;
        }
        std::string_view ord = trim(piece.substr(0, piece.size() >= 2 ? piece.size() - 2 : 0));
        int n = 0;
        if (!ord.empty()) {
            bool neg = ord[0] == '-';
            if (ord[0] == '+' || ord[0] == '-')
                ord.remove_prefix(1);
            // At most two digits, so stoi cannot fail. An ordinal up to 53 passes here although no
            // month has more than five of a weekday; month_mask then finds no day for it.
            if (ord.empty() || ord.size() > 2 ||
                !std::all_of(ord.begin(), ord.end(), [](char c) { return c >= '0' && c <= '9'; }))
                wd = -1;
            else
                n = std::stoi(std::string(ord)) * (neg ? -1 : 1);
            if (n == 0 || n > 53 || n < -53)
                wd = -1;
        }
        if (wd < 0) { // an ordinal weekday this reader cannot place: never guess dates
            r.unsupported = true;
            return r;
        }
        r.month_days.emplace_back(n, wd);
    }
    // A day listed twice is one day: a long list must not multiply the occurrences.
    std::sort(r.weekdays.begin(), r.weekdays.end());
    // unique removes only neighbours, so the sort has to come first. The order matters later as
    // well: period must hand out its times ascending, and count_before takes the list's size as
    // the occurrences per week.
    r.weekdays.erase(std::unique(r.weekdays.begin(), r.weekdays.end()), r.weekdays.end());
    std::sort(r.month_days.begin(), r.month_days.end());
    r.month_days.erase(std::unique(r.month_days.begin(), r.month_days.end()), r.month_days.end());
    return r;
}

// Shapes of the months of one 400-year cycle, by month index (year * 12 + month - 1)
// modulo 4800: weekday of the 1st (0..6) * 4 + length - 28.
const std::array<uint8_t, 4800>& month_shapes() {
    // Built once, on first use. 400 years are 146097 days, exactly 20871 weeks, so weekdays and
    // month lengths repeat after 4800 months.
    static const std::array<uint8_t, 4800> table = [] {
        std::array<uint8_t, 4800> t{};
        for (int i = 0; i < 4800; ++i) {
            int y = 2000 + i / 12; // 2000 is a multiple of 400
            unsigned m = static_cast<unsigned>(i % 12 + 1);
            int w1 = weekday_of(day_number(y, m, 1));
            // A month of 31 days that begins on a Saturday gives 5 * 4 + 31 - 28 = 23. The values
            // run from 0 to 27, and month_mask takes them apart again with / 4 and % 4.
            t[static_cast<size_t>(i)] =
                static_cast<uint8_t>(w1 * 4 + static_cast<int>(month_length(y, m)) - 28);
        }
        return t;
    }();
    return table;
}

int shape_of(long long month_index) {
    // The index must not be negative; dates from year 1 on give 12 or more.
    return month_shapes()[static_cast<size_t>(month_index % 4800)];
}

// The days (bit d = day d) a monthly rule takes in a month of that shape.
uint32_t month_mask(const Rule& r, int shape, unsigned start_day) {
    int w1 = shape / 4, len = shape % 4 + 28;
    // Without BYDAY the rule repeats the day of the start. A start on the 31st gives an empty mask
    // in a 30-day month, so that month is skipped and not moved to its last day.
    if (r.month_days.empty())
        return static_cast<int>(start_day) <= len ? 1u << start_day : 0u;
    uint32_t mask = 0;
    for (auto [n, wd] : r.month_days) {
        // In a 31-day month that begins on a Saturday (w1 = 5), the first Monday is 1 + (0 - 5 +
        // 7) % 7 = 3, and there are (31 - 3) / 7 + 1 = 5 Mondays.
        int first = 1 + (wd - w1 + 7) % 7;
        int many = (len - first) / 7 + 1;
        if (n == 0) {
            for (int d = first; d <= len; d += 7)
                mask |= 1u << d;
        } else if (n > 0 ? n <= many : -n <= many) {
            // Negative ordinals count from the end: with first = 3 and many = 5, n = -1 gives 3 +
            // 4 * 7 = 31. An ordinal the month does not reach adds no day.
            int d = n > 0 ? first + (n - 1) * 7 : first + (many + n) * 7;
            mask |= 1u << d;
        }
    }
    return mask;
}

// Sum of f(j) for j in [first, last) where f has period p in j: at most 2p calls.
template <class F> long long periodic_sum(long long first, long long last, long long p, F f) {
    if (last <= first)
        return 0;
    long long n = last - first, total = 0;
    if (n <= 2 * p) {
        for (long long j = first; j < last; ++j)
            total += f(j);
        return total;
    }
    long long cycle = 0;
    for (long long j = first; j < first + p; ++j)
        cycle += f(j);
    // Whole cycles are multiplied and the rest is summed from the front, which equals the tail
    // because f repeats. For 10 values with p = 3 this is three cycles plus f(first).
    long long q = n / p, rest = n % p;
    total = q * cycle;
    for (long long j = first; j < first + rest; ++j)
        total += f(j);
    return total;
}

// One recurring series in the frame of its start (local wall time, or UTC).
class Series {
public:
    Series(const Rule& r, long long start) : r_(r), start_(start), interval_(r.interval) {
        long long day = floor_div(start, DAY);
        // Seconds since midnight, not negative even before 1970, since floor_div rounds down.
        tod_ = start - day * DAY;
        wd0_ = weekday_of(day);
        year_month_day ymd{local_days{days{day}}};
        y0_ = static_cast<int>(ymd.year());
        mo_ = static_cast<unsigned>(ymd.month());
        d_ = static_cast<unsigned>(ymd.day());
        month0_ = static_cast<long long>(y0_) * 12 + mo_ - 1;
        // The Monday of the start's week at the start's time of day. A start on Wednesday 5 March
        // 2025 at 09:00 gives Monday 3 March at 09:00, to which period adds whole days.
        week0_ = start - wd0_ * DAY;
        for (int wd : r.weekdays)
            daily_mask_ |= 1u << wd;
        if (r.freq == Freq::Monthly) {
            // Seven weekdays for the 1st times four lengths make 28 shapes, so each month's days
            // become a table lookup.
            for (int s = 0; s < 28; ++s)
                masks_[static_cast<size_t>(s)] = month_mask(r, s, d_);
            // True when each shape yields the same number of days, as for the second Monday or the
            // 15th. count_before can then multiply; a fifth Monday or the 31st needs the sum over
            // the shapes.
            uniform_ = std::all_of(masks_.begin(), masks_.end(),
                                   [&](uint32_t m) { return std::popcount(m) == std::popcount(masks_[0]); });
        }
    }

    // The first period that can hold an occurrence at or after t (frame seconds).
    long long first_period(long long t) const {
        if (t <= start_)
            return 0;
        long long k = 0;
        switch (r_.freq) {
        case Freq::Daily:
            // One candidate per period, so rounding up skips what lies before t: every 3 days,
            // with t 5 days after the start, gives k = 2, which is day 6.
            k = ceil_div(t - start_, interval_ * DAY);
            break;
        case Freq::Weekly:
            // With listed weekdays the week that contains t may still hold later days, so the
            // division rounds down. With one occurrence per period it rounds up.
            k = r_.weekdays.empty() ? ceil_div(t - start_, interval_ * WEEK)
                                    : floor_div(t - week0_, interval_ * WEEK);
            break;
        case Freq::Monthly: {
            year_month_day ymd{local_days{days{floor_div(t, DAY)}}};
            long long m = static_cast<long long>(static_cast<int>(ymd.year())) * 12 +
                          static_cast<unsigned>(ymd.month()) - 1;
            // Compares whole months, so the month of t itself stays in; expand drops its earlier
            // days. From January with interval 2 and t in April, k = 2, which is May.
            k = ceil_div(m - month0_, interval_);
            break;
        }
        case Freq::Yearly: {
            year_month_day ymd{local_days{days{floor_div(t, DAY)}}};
            k = ceil_div(static_cast<int>(ymd.year()) - y0_, interval_);
            break;
        }
        case Freq::None:
            break;
        }
        return std::max(0LL, k);
    }

    // The occurrences the rule generates in period k, ascending, none before the
    // start. False when the period lies past the end of the date range.
    bool period(long long k, std::vector<long long>& out) const {
        out.clear();
        long long base = 0;
        switch (r_.freq) {
        case Freq::Daily:
        case Freq::Weekly: {
            long long step = r_.freq == Freq::Daily ? DAY : WEEK;
            bool by_week = r_.freq == Freq::Weekly && !r_.weekdays.empty();
            // k * interval may pass the range of a long long for huge intervals, so both steps
            // report overflow and count as past the end.
            if (__builtin_mul_overflow(k, interval_ * step, &base) ||
                __builtin_add_overflow(base, by_week ? week0_ : start_, &base) || base > MAX_T)
                return false;
            if (!by_week) {
                // A daily rule with BYDAY keeps the day only if its weekday is listed. An empty
                // result still returns true, so the caller goes on to the next period.
                if (r_.freq == Freq::Weekly || !daily_mask_ ||
                    (daily_mask_ >> weekday_of(floor_div(base, DAY)) & 1))
                    out.push_back(base);
                return true;
            }
            for (int wd : r_.weekdays) {
                long long t = base + wd * DAY;
                // In the first week, listed days before the start fall away: a start on Wednesday
                // with MO,WE yields the Wednesday alone.
                if (t >= start_ && t <= MAX_T)
                    out.push_back(t);
            }
            return true;
        }
        case Freq::Monthly: {
            long long m = 0;
            if (__builtin_mul_overflow(k, interval_, &m) || (m += month0_) > LAST_MONTH)
                return false;
            uint32_t mask = masks_[static_cast<size_t>(shape_of(m))];
            int y = static_cast<int>(m / 12);
            unsigned mo = static_cast<unsigned>(m % 12 + 1);
            // The day before the 1st, so that adding the day number d gives the date directly.
            long long first = day_number(y, mo, 1) - 1;
            while (mask) {
                // Takes the lowest set bit and then clears it, which gives the days in ascending
                // order.
                int d = std::countr_zero(mask);
                mask &= mask - 1;
                long long t = (first + d) * DAY + tod_;
                if (t >= start_)
                    out.push_back(t);
            }
            return true;
        }
        case Freq::Yearly: {
            long long y = 0;
            if (__builtin_mul_overflow(k, interval_, &y) || (y += y0_) > 9999)
                return false;
            // Only 29 February can fail here; common years then yield nothing and the series goes
            // on.
            if (d_ <= month_length(y, mo_))
                out.push_back(day_number(static_cast<int>(y), mo_, d_) * DAY + tod_);
            return true;
        }
        case Freq::None:
            break;
        }
        return false;
    }

    // How many occurrences the periods before k generate.
    long long count_before(long long k) const {
        if (k <= 0)
            return 0;
        switch (r_.freq) {
        case Freq::Daily: {
            if (!daily_mask_)
                return k;
            // Each step moves the weekday on by interval % 7, so the pattern repeats after at most
            // 7 periods.
            long long s = interval_ % 7;
            return periodic_sum(0, k, 7,
                                [&](long long j) { return daily_mask_ >> ((wd0_ + j * s) % 7) & 1; });
        }
        case Freq::Weekly: {
            if (r_.weekdays.empty())
                return k;
            // The first week counts only from the start's weekday on. A Wednesday start with
            // MO,WE,FR and k = 3 gives 2 + 2 * 3 = 8.
            long long first =
                std::count_if(r_.weekdays.begin(), r_.weekdays.end(), [&](int wd) { return wd >= wd0_; });
            return first + (k - 1) * static_cast<long long>(r_.weekdays.size());
        }
        case Freq::Monthly: {
            std::vector<long long> first;
            // Period 0 is generated for real, because days before the start must not be counted;
            // the sum below begins at 1.
            period(0, first);
            long long n0 = static_cast<long long>(first.size());
            if (uniform_)
                return n0 + (k - 1) * std::popcount(masks_[0]);
            // The steps after which the month shapes repeat: interval 12 gives 4800 / 12 = 400,
            // interval 5 gives 960. A multiple of 4800 meets the same shape each time, and
            // gcd(4800, 4800) makes p = 1.
            long long p = 4800 / std::gcd(interval_ % 4800 ? interval_ % 4800 : 4800, 4800LL);
            long long step = interval_ % 4800;
            return n0 + periodic_sum(1, k, p, [&](long long j) {
                       return std::popcount(masks_[static_cast<size_t>(shape_of(month0_ + j * step))]);
                   });
        }
        case Freq::Yearly: {
            // Any other date exists each year, so k periods hold k occurrences. For 29 February
            // only the leap years reached are counted.
            if (!(mo_ == 2 && d_ == 29))
                return k;
            long long step = interval_ % 400;
            long long p = 400 / std::gcd(step ? step : 400, 400LL);
            return periodic_sum(0, k, p, [&](long long j) { return is_leap(y0_ + j * step) ? 1 : 0; });
        }
        case Freq::None:
            break;
        }
        return 0;
    }

private:
    // A reference, so the rule must outlive the series; expand declares them in that order.
    const Rule& r_;
    long long start_, interval_, tod_ = 0, month0_ = 0, week0_ = 0;
    int wd0_ = 0, y0_ = 1;
    unsigned mo_ = 1, d_ = 1;
    unsigned daily_mask_ = 0;
    std::array<uint32_t, 28> masks_{};
    bool uniform_ = true;
};

} // namespace

std::chrono::seconds _utc_offset() {
    auto utc = floor<seconds>(system_clock::now());
    // Both readings are taken as plain seconds, so their difference is the offset: 7200 where
    // local time is two hours ahead of UTC.
    return seconds{sec(local_from_utc(utc)) - utc.time_since_epoch().count()};
}

std::vector<std::string> _ics_unfold(std::string_view text) {
    std::vector<std::string> out;
    LineReader reader(text);
    std::string_view line;
    // Each line is copied, because the reader reuses its buffer for folded lines.
    while (reader.next(line))
        out.emplace_back(line);
    return out;
}

std::string _ics_text(std::string_view value) {
    std::string s(value);
    if (s.find('\\') != std::string::npos) {
        replace_pair(s, '\\', 'n', '\n');
        replace_pair(s, '\\', 'N', '\n');
        replace_pair(s, '\\', ',', ',');
        replace_pair(s, '\\', ';', ';');
        replace_pair(s, '\\', '\\', '\\');
    }
    // Trimmed after the replacements, so line breaks written as escapes at either end go too.
    std::string_view t = trim(s);
    return std::string(t);
}

std::optional<IcsTime> _ics_time(std::string_view value, std::string_view params) {
    std::string_view v = trim(value);
    // The search for T is needed because VALUE=DATE is also the beginning of VALUE=DATE-TIME.
    if (icontains(params, "VALUE=DATE") && v.find('T') == std::string_view::npos) {
        auto d = read_date8(v);
        if (!d)
            return std::nullopt;
        // An all-day event has no time, so it is placed at 09:00 local: 20250310 becomes 10 March,
        // 09:00.
        return IcsTime{at(*d * DAY + 9 * 3600), false};
    }
    auto d = read_date8(v);
    auto h = fixed_digits(v, 9, 2), mi = fixed_digits(v, 11, 2), s = fixed_digits(v, 13, 2);
    // The length is tested before v[8] is read. A second of 60 is refused along with the other
    // values out of range.
    if (!d || v.size() < 15 || v[8] != 'T' || !h || !mi || !s || *h > 23 || *mi > 59 || *s > 59)
        return std::nullopt;
    return IcsTime{at(*d * DAY + *h * 3600 + *mi * 60 + *s), v.ends_with('Z')};
}

LocalDateTime _ics_datetime(std::string_view value, std::string_view params) {
    auto t = _ics_time(value, params);
    if (!t)
        throw IcsError("Unreadable date or time: " + std::string(trim(value).substr(0, 40)));
    return to_local(*t);
}

namespace {

// The list must be sorted; a null pointer stands for an empty one.
bool listed(const std::vector<LocalDateTime>* sorted, LocalDateTime t) {
    return sorted && std::binary_search(sorted->begin(), sorted->end(), t);
}

// The expansion, with the excluded date-times in two sorted lists (the event's
// own, and the moved occurrences shared by every event of its UID).
std::vector<LocalDateTime> expand(const IcsTime& start, std::string_view rule_text, LocalDateTime horizon,
                                  const std::vector<LocalDateTime>* excluded,
                                  const std::vector<LocalDateTime>* moved,
                                  std::optional<LocalDateTime> from) {
    Rule r = parse_rule(rule_text);
    LocalDateTime first = to_local(start);
    // The start is returned without a window check, which parse_ics makes for itself.
    if (r.freq == Freq::None || r.unsupported)
        return {first};

    LocalDateTime lo = from && *from > first ? *from : first;

    // The window in the frame of the start; a UTC frame is widened by a day and
    // each occurrence is checked again in local time.
    long long s = sec(start.wall), from_f = sec(lo), horizon_f = sec(horizon);
    if (start.utc) {
        from_f = utc_of(lo) - DAY;
        horizon_f = utc_of(horizon) + DAY;
    }
    std::optional<long long> until_f;
    if (r.until) {
        // UNTIL may be written in the other frame than the start, so it is converted here once and
        // the loop can compare plain numbers.
        if (start.utc)
            until_f = r.until->utc ? sec(r.until->wall) : utc_of(r.until->wall);
        else
            until_f = sec(to_local(*r.until));
    }

    Series series(r, s);
    std::vector<LocalDateTime> out;
    std::vector<long long> batch;
    long long k = series.first_period(from_f);
    // The skipped periods still use up COUNT. For a daily series with COUNT=10 and first_period at
    // 8, generated begins at 8 and two more follow.
    long long generated = r.count ? series.count_before(k) : 0;
    bool finished = false;
    for (int round = 0; round < MAX_ROUNDS && !finished; ++round, ++k) {
        if (!series.period(k, batch))
            break;
        for (long long t : batch) {
            // COUNT counts what the rule generates, excluded dates included.
            if ((r.count && generated >= r.count) || t > horizon_f || (until_f && t > *until_f)) {
                // Times ascend within a batch and from one period to the next, so the first one
                // past a limit ends the whole expansion.
                finished = true;
                break;
            }
            ++generated;
            // Stands after the increment because an occurrence before the window still uses up
            // COUNT.
            if (t < from_f)
                continue;
            LocalDateTime local = start.utc ? local_from_utc(sys_seconds{seconds{t}}) : at(t);
            // Excluded and moved times were turned into local time when read, so the comparison
            // has to come after the conversion.
            if (local < lo || local > horizon || listed(excluded, local) || listed(moved, local))
                continue;
            out.push_back(local);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

std::vector<LocalDateTime> _rrule_dates(const IcsTime& start, std::string_view rule, LocalDateTime horizon,
                                        const std::vector<LocalDateTime>& exdates,
                                        std::optional<LocalDateTime> from) {
    // Sorts a copy, since the caller's list may be in any order and listed searches by halving.
    std::vector<LocalDateTime> excluded(exdates);
    std::sort(excluded.begin(), excluded.end());
    return expand(start, rule, horizon, &excluded, nullptr, from);
}

namespace {

struct Working {
    IcsEventText text;
    std::optional<IcsTime> start;
    std::string rrule;
    std::vector<LocalDateTime> exdates;
    bool cancelled = false;
    std::optional<LocalDateTime> recurrence_id;
};

struct Finished {
    // Shared by all occurrences of the event, so a long series does not copy its texts for each
    // date.
    std::shared_ptr<const IcsEventText> text;
    std::optional<IcsTime> start;
    std::string rrule;
    std::vector<LocalDateTime> exdates;
    bool cancelled = false;
    // The local time of the occurrence this event replaces; empty for an ordinary event or a
    // series.
    std::optional<LocalDateTime> recurrence_id;
};

// A property given twice keeps the last readable value, while EXDATE adds to the list and
// CANCELLED stays once seen. Names it does not know are ignored.
void read_property(Working& ev, std::string_view name, std::string_view params, std::string_view value) {
    if (iequals(name, "UID")) {
        ev.text.uid = trim(value);
    } else if (iequals(name, "SUMMARY")) {
        ev.text.title = _ics_text(value);
    } else if (iequals(name, "DESCRIPTION")) {
        ev.text.details = _ics_text(value);
    } else if (iequals(name, "LOCATION")) {
        ev.text.location = _ics_text(value);
    } else if (iequals(name, "DTSTART")) {
        if (auto t = _ics_time(value, params))
            ev.start = t;
    } else if (iequals(name, "RRULE")) {
        ev.rrule = trim(value);
    } else if (iequals(name, "EXDATE")) {
        // One EXDATE may list several times separated by commas. Unreadable ones are skipped and
        // the rest still count.
        size_t b = 0;
        while (b <= value.size()) {
            size_t e = value.find(',', b);
            if (e == std::string_view::npos)
                e = value.size();
            if (auto t = _ics_time(value.substr(b, e - b), params))
                ev.exdates.push_back(to_local(*t));
            b = e + 1;
        }
    } else if (iequals(name, "STATUS")) {
        if (iequals(trim(value), "CANCELLED"))
            ev.cancelled = true;
    } else if (iequals(name, "RECURRENCE-ID")) {
        if (auto t = _ics_time(value, params))
            ev.recurrence_id = to_local(*t);
    }
}

} // namespace

std::vector<IcsOccurrence> parse_ics(std::string_view text, long long days, LocalDateTime now) {
    long long n = sec(now);
    // Compared by division, so that days * DAY below cannot overflow and the horizon stays within
    // years 1 to 9999.
    if (days > (MAX_T - n) / DAY || days < (MIN_T - n) / DAY)
        throw IcsError("A calendar window of " + std::to_string(days) + " days cannot be represented.");
    LocalDateTime horizon = now + seconds{days * DAY};
    // Reaches back two minutes, so an event that has just begun is still listed.
    LocalDateTime window_start = now - minutes{2};

    std::vector<Finished> events;
    std::optional<Working> cur;
    size_t nested = 0; // depth of components inside the event, whose lines are not the event's
    LineReader reader(text);
    std::string_view line;
    while (reader.next(line)) {
        if (line.starts_with("BEGIN:VEVENT")) {
            // Also discards an event that was begun and never ended.
            cur.emplace();
            nested = 0;
            continue;
        }
        if (line.starts_with("END:VEVENT")) {
            // An event without a readable start is kept if it names an occurrence: it yields no
            // time itself but still takes that one out of the series.
            if (cur && (cur->start || cur->recurrence_id))
                events.push_back({std::make_shared<const IcsEventText>(std::move(cur->text)), cur->start,
                                  std::move(cur->rrule), std::move(cur->exdates), cur->cancelled,
                                  cur->recurrence_id});
            cur.reset();
            continue;
        }
        if (!cur)
            continue;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        // DTSTART;VALUE=DATE:20250310 splits into the name DTSTART, the parameters ;VALUE=DATE and
        // the value 20250310.
        std::string_view head = line.substr(0, colon), value = line.substr(colon + 1);
        size_t semi = head.find(';');
        std::string_view name = head.substr(0, semi);
        std::string_view params = semi == std::string_view::npos ? std::string_view{} : head.substr(semi);
        if (iequals(name, "BEGIN")) {
            // An alarm block inside the event may have a DESCRIPTION of its own, which would
            // otherwise replace the event's.
            ++nested;
        } else if (iequals(name, "END")) {
            if (nested)
                --nested;
        } else if (!nested) {
            read_property(*cur, name, params, value);
        }
    }

    // A moved or cancelled occurrence is published as an event of its own with the
    // series' UID and RECURRENCE-ID: it replaces the series' occurrence at that time.
    std::unordered_map<std::string, std::vector<LocalDateTime>> moved;
    for (const auto& ev : events)
        if (ev.recurrence_id && !ev.text->uid.empty())
            moved[ev.text->uid].push_back(*ev.recurrence_id);
    // Sorted once here for the binary search in listed; all events of the UID use the same list.
    for (auto& [uid, times] : moved)
        std::sort(times.begin(), times.end());

    std::vector<IcsOccurrence> out;
    for (auto& ev : events) {
        // Cancelled events drop out only now, after their times have gone into moved above.
        if (ev.cancelled || !ev.start)
            continue;
        const std::vector<LocalDateTime>* replaced = nullptr;
        // A replacement is not tested against the list it is in itself. Otherwise an occurrence
        // that keeps its time and changes only its title would vanish.
        if (!ev.recurrence_id && !ev.text->uid.empty())
            if (auto it = moved.find(ev.text->uid); it != moved.end())
                replaced = &it->second;
        std::vector<LocalDateTime> starts;
        if (ev.rrule.empty()) {
            starts.push_back(to_local(*ev.start));
        } else {
            std::sort(ev.exdates.begin(), ev.exdates.end());
            starts = expand(*ev.start, ev.rrule, horizon, &ev.exdates, replaced, window_start);
        }
        for (LocalDateTime t : starts) {
            // expand has already left out moved times for a series, so only an event without a
            // rule is tested against them here.
            if (t < window_start || t > horizon || (ev.rrule.empty() && listed(replaced, t)))
                continue;
            out.push_back({ev.text, t});
        }
        // Tested after each event, which is enough: one event adds at most 800 months of 31 days,
        // or 24,800 times.
        if (out.size() > MAX_OCCURRENCES)
            throw IcsError("The calendar lists more than " + std::to_string(MAX_OCCURRENCES) +
                           " event times in the window.");
    }
    return out;
}

std::vector<IcsOccurrence> parse_ics(std::string_view text, long long days) {
    // Takes the current time as the middle of the window; callers that need a fixed time pass
    // their own to the overload above.
    return parse_ics(text, days, now());
}

} // namespace tw
