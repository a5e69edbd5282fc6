/*
 * Turns local date-times into English display text. format_time expands strftime-like patterns
 * with its own tables of names, so the locale has no say; the clock, long date and late line are
 * built on it, while the greeting looks at the hour alone.
 */
#include "model/text_format.h"

#include <array>
#include <cstdio>

namespace tw {

using namespace std::chrono;

namespace {
constexpr std::array<const char*, 7> kDays{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                           "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonths{"January",   "February", "March",    "April",
                                              "May",       "June",     "July",     "August",
                                              "September", "October",  "November", "December"};

// The remainder keeps the result at two digits, which also bounds what goes into the buffer.
std::string two(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02u", v % 100);
    return b;
}
} // namespace

std::string format_time(LocalDateTime t, std::string_view fmt) {
    // floor rounds down for dates before 1970 too, so the time of day below is never negative.
    auto day = floor<days>(t);
    year_month_day ymd{day};
    hh_mm_ss hms{t - day};
    // c_encoding counts from Sunday as 0, which is why kDays starts there; months count from 1,
    // hence the mo - 1 below.
    unsigned wd = weekday{day}.c_encoding();
    unsigned mo = static_cast<unsigned>(ymd.month());
    unsigned h = static_cast<unsigned>(hms.hours().count());
    std::string out;
    for (size_t i = 0; i < fmt.size(); ++i) {
        // A lone % at the very end is copied as it is, so the ++i below never steps past the
        // pattern.
        if (fmt[i] != '%' || i + 1 == fmt.size()) {
            out += fmt[i];
            continue;
        }
        switch (fmt[++i]) {
        case 'A':
            out += kDays[wd];
            break;
        case 'a':
            out += std::string(kDays[wd]).substr(0, 3);
            break;
        case 'B':
            out += kMonths[mo - 1];
            break;
        case 'b':
            out += std::string(kMonths[mo - 1]).substr(0, 3);
            break;
        case 'd':
            out += two(static_cast<unsigned>(ymd.day()));
            break;
        case 'm':
            out += two(mo);
            break;
        case 'Y':
            out += std::to_string(static_cast<int>(ymd.year()));
            break;
        case 'H':
            out += two(h);
            break;
        case 'I':
            // Hours 0 and 12 both show as 12, and 13 shows as 01.
            out += two(h % 12 == 0 ? 12 : h % 12);
            break;
        case 'M':
            out += two(static_cast<unsigned>(hms.minutes().count()));
            break;
        case 'S':
            out += two(static_cast<unsigned>(hms.seconds().count()));
            break;
        case 'p':
            out += h < 12 ? "AM" : "PM";
            break;
        case '%':
            out += '%';
            break;
        // An unknown code stays visible: "%x" comes out as "%x".
        default:
            out += '%';
            out += fmt[i];
        }
    }
    return out;
}

std::string clock_text(LocalDateTime t) {
    std::string s = format_time(t, "%I:%M %p");
    // Drops one leading zero: 09:05 gives "9:05 AM", while 00:30 gives "12:30 AM" and loses
    // nothing.
    return s[0] == '0' ? s.substr(1) : s;
}

std::string long_date(LocalDateTime t) {
    return format_time(t, "%A, %d %B %Y");
}

std::string late_line(LocalDateTime due, LocalDateTime rang) {
    const auto late = rang - due;
    // Less than a minute late gives empty text, and so does ringing before the due time, where the
    // difference is negative.
    if (late < minutes(1))
        return {};
    // The day is added as a plain number because %d would pad it. An alarm due on Friday 3 January
    // 2025 at 09:05 starts "Due Fri 3 Jan, 9:05 AM"; if it rang in 2026, the year follows the
    // month.
    const auto day = static_cast<unsigned>(year_month_day{floor<days>(due)}.day());
    const bool same_year =
        year_month_day{floor<days>(due)}.year() == year_month_day{floor<days>(rang)}.year();
    return "Due " + format_time(due, "%a ") + std::to_string(day) +
           format_time(due, same_year ? " %b" : " %b %Y") + ", " + clock_text(due) + " \u2014 " +
           human_gap(duration_cast<seconds>(late)) + " late";
}

std::string greeting_for(LocalDateTime t) {
    // Whole hours decide: 00:00 to 11:59 is morning, 12:00 to 17:59 afternoon, the rest evening.
    auto h = hh_mm_ss{t - floor<days>(t)}.hours().count();
    if (h < 12)
        return "Good morning";
    if (h < 18)
        return "Good afternoon";
    return "Good evening";
}

} // namespace tw
