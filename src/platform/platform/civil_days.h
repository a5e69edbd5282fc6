/*
 * Converts between dates and day numbers with integer arithmetic, in both directions. Years are
 * counted from March, so a leap day falls at the end, and are grouped into 400-year eras of 146097
 * days.
 */
#pragma once
// Proleptic Gregorian day numbers counted from 1 January 1970, for any year a
// feed or a zone rule can name (std::chrono's year stops at 32767).

namespace tw::civil {

constexpr long long floor_div(long long a, long long b) {
    // Division in C++ truncates towards zero; this rounds down, so -1 / 400 gives era -1, not 0.
    long long q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

constexpr bool is_leap(long long y) {
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

constexpr long long days_from_civil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    long long era = floor_div(y, 400);
    long long yoe = y - era * 400;
    long long doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    // For 1 January 1970, y is 1969 here, era 4, yoe 369 and doy 306: 584388 + 134685 + 92 - 3 +
    // 306 - 719468 = 0.
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

struct Civil {
    long long y;
    unsigned m, d;
};

constexpr Civil civil_from_days(long long z) {
    z += 719468;
    long long era = floor_div(z, 146097);
    long long doe = z - era * 146097;
    // Takes out the leap days before dividing: the last day of an era, 146096, becomes 145999 and
    // gives year 399, not 400.
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    unsigned d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    unsigned m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2), m, d};
}

constexpr long long year_of(long long day) {
    return civil_from_days(day).y;
}

static_assert(days_from_civil(1970, 1, 1) == 0 && days_from_civil(2000, 3, 1) == 11017);
static_assert(civil_from_days(-1).y == 1969 && civil_from_days(11016).d == 29);

} // namespace tw::civil
