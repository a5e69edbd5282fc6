/*
 * Converts local wall-clock times to and from UTC, stored text and short spans. Time zone work is
 * left to the platform layer; the rest is calendar arithmetic. The formatters take a time apart
 * with split(). Both parsers move a position through the text with digits() and take(), then pass
 * the fields to build(), which alone judges their ranges. A text that does not fit gives an empty
 * optional, not an exception.
 */
#include "model/time.h"

#include "platform/platform.h"

#include <cmath>
#include <cstdio>

namespace tw {

using namespace std::chrono;

LocalDateTime local_from_utc(sys_seconds utc) {
    std::tm tm = platform::local_tm(static_cast<std::time_t>(utc.time_since_epoch().count()));
    // std::tm counts years from 1900 and months from 0, hence the two corrections, which
    // utc_from_local() undoes.
    return make_dt(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday),
                   tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::optional<sys_seconds> utc_from_local(LocalDateTime local) {
    auto day = floor<days>(local);
    year_month_day ymd{day};
    hh_mm_ss hms{local - day};
    std::tm tm{};
    tm.tm_year = static_cast<int>(ymd.year()) - 1900;
    tm.tm_mon = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
    tm.tm_mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
    tm.tm_hour = static_cast<int>(hms.hours().count());
    tm.tm_min = static_cast<int>(hms.minutes().count());
    tm.tm_sec = static_cast<int>(hms.seconds().count());
    auto t = platform::time_from_local(tm);
    // Callers must expect nothing here: the platform may find no instant for a local time.
    if (!t)
        return std::nullopt;
    return sys_seconds{seconds{*t}};
}

LocalDateTime now() {
    // Rounded down before the conversion, as local_from_utc() takes whole seconds.
    return local_from_utc(floor<seconds>(system_clock::now()));
}

// Checks nothing: values past their range roll over, so hour 24 is midnight of the next day and 30
// February 2026 becomes 2 March. Text from outside goes through build() instead.
LocalDateTime make_dt(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    return local_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

namespace {

struct Parts {
    int y;
    unsigned mo, d;
    int h, mi, s;
};

// Rounds down to the day, so one second before 1970 splits into 1969-12-31 23:59:59 and not into
// negative parts.
Parts split(LocalDateTime t) {
    auto day = floor<days>(t);
    year_month_day ymd{day};
    hh_mm_ss hms{t - day};
    return {static_cast<int>(ymd.year()),
            static_cast<unsigned>(ymd.month()),
            static_cast<unsigned>(ymd.day()),
            static_cast<int>(hms.hours().count()),
            static_cast<int>(hms.minutes().count()),
            static_cast<int>(hms.seconds().count())};
}

// Reads 1..max_digits decimal digits at pos; advances pos.
std::optional<int> digits(std::string_view s, size_t& pos, size_t min_digits, size_t max_digits) {
    size_t start = pos;
    int v = 0;
    while (pos < s.size() && pos - start < max_digits && s[pos] >= '0' && s[pos] <= '9')
        v = v * 10 + (s[pos++] - '0');
    // On failure pos stays where the reading stopped, so callers give up and do not try again. The
    // callers here ask for at most 9 digits, which fit an int.
    if (pos - start < min_digits)
        return std::nullopt;
    return v;
}

// Moves on only when c is there, so a caller can try one separator and then another at the same
// place.
bool take(std::string_view s, size_t& pos, char c) {
    if (pos < s.size() && s[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

std::optional<LocalDateTime> build(int y, int mo, int d, int h, int mi, int sec) {
    // Negative hours and minutes need no test, because digits() accepts no sign. A leap second,
    // 60, is refused.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || sec > 59)
        return std::nullopt;
    year_month_day ymd{year{y} / month{static_cast<unsigned>(mo)} / day{static_cast<unsigned>(d)}};
    // Catches days the month does not have, such as 31 April, or 29 February outside a leap year.
    if (!ymd.ok())
        return std::nullopt;
    return local_days{ymd} + hours{h} + minutes{mi} + seconds{sec};
}

} // namespace

// Fixed widths, largest unit first: for years 1 to 9999, texts with the same separator sort in
// time order.
std::string format_iso(LocalDateTime t, char sep) {
    auto p = split(t);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u%c%02d:%02d:%02d", p.y, p.mo, p.d, sep, p.h, p.mi, p.s);
    return buf;
}

std::string format_date(LocalDateTime t) {
    auto p = split(t);
    char buf[24];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", p.y, p.mo, p.d);
    return buf;
}

// Seconds are cut, not rounded: 09:05:59 gives "09:05".
std::string format_hm(LocalDateTime t) {
    auto p = split(t);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", p.h, p.mi);
    return buf;
}

// Field widths are exact here, so "2026-1-5" is refused, although parse_date_time() reads it.
std::optional<LocalDateTime> parse_iso(std::string_view s) {
    size_t pos = 0;
    auto y = digits(s, pos, 4, 4);
    if (!y || !take(s, pos, '-'))
        return std::nullopt;
    auto mo = digits(s, pos, 2, 2);
    if (!mo || !take(s, pos, '-'))
        return std::nullopt;
    auto d = digits(s, pos, 2, 2);
    if (!d)
        return std::nullopt;
    int h = 0, mi = 0, sec = 0;
    // A date alone means midnight of that day.
    if (pos < s.size()) {
        if (!take(s, pos, 'T') && !take(s, pos, ' '))
            return std::nullopt;
        auto hh = digits(s, pos, 2, 2);
        if (!hh || !take(s, pos, ':'))
            return std::nullopt;
        auto mm = digits(s, pos, 2, 2);
        if (!mm)
            return std::nullopt;
        h = *hh;
        mi = *mm;
        if (take(s, pos, ':')) {
            auto ss = digits(s, pos, 2, 2);
            if (!ss)
                return std::nullopt;
            sec = *ss;
            // The fraction is read only to check it: a point needs 1 to 9 digits after it.
            if (take(s, pos, '.') && !digits(s, pos, 1, 9))
                return std::nullopt;
        }
        // Anything left over refuses the whole text, so a trailing "Z" or "+01:00" is not silently
        // taken for local time.
        if (pos != s.size())
            return std::nullopt;
    }
    return build(*y, *mo, *d, h, mi, sec);
}

// Both texts must be used up to their ends: "2026-1-5" with "9:5" gives 09:05 on 5 January, while
// "9:05:00" gives nothing.
std::optional<LocalDateTime> parse_date_time(std::string_view date, std::string_view time) {
    size_t pos = 0;
    auto y = digits(date, pos, 4, 4);
    if (!y || !take(date, pos, '-'))
        return std::nullopt;
    auto mo = digits(date, pos, 1, 2);
    if (!mo || !take(date, pos, '-'))
        return std::nullopt;
    auto d = digits(date, pos, 1, 2);
    if (!d || pos != date.size())
        return std::nullopt;
    // The same position now starts over on the second text.
    pos = 0;
    auto h = digits(time, pos, 1, 2);
    if (!h || !take(time, pos, ':'))
        return std::nullopt;
    auto mi = digits(time, pos, 1, 2);
    if (!mi || pos != time.size())
        return std::nullopt;
    return build(*y, *mo, *d, *h, *mi, 0);
}

std::string human_gap(double seconds_span) {
    double t = std::trunc(seconds_span);
    // NaN and infinity read as a span of 0, since converting them to an integer is undefined.
    if (!std::isfinite(t))
        t = 0;
    // The limit of 9.0e18 keeps the conversion within long long. It may lose the sign of a huge
    // negative span, which is dropped anyway.
    long long s = std::llabs(static_cast<long long>(std::fabs(t) > 9.0e18 ? 9.0e18 : t));
    // Shows the largest unit that is not zero and the one below it, cutting the rest: 100000
    // seconds are 1 day, 3 hours, 46 minutes and 40 seconds, shown as "1d 3h". The lower unit
    // appears even when zero, so 7200 gives "2h 0m".
    long long d = s / 86400, h = s % 86400 / 3600, m = s % 3600 / 60, r = s % 60;
    if (d > 0)
        return std::to_string(d) + "d " + std::to_string(h) + "h";
    if (h > 0)
        return std::to_string(h) + "h " + std::to_string(m) + "m";
    if (m > 0)
        return std::to_string(m) + "m " + std::to_string(r) + "s";
    return std::to_string(r) + "s";
}

} // namespace tw
