// Time zones from the Windows zone data (the registry's zone list), reached by
// the zone's Windows key; IANA names are mapped to keys through CLDR's table.
#include "platform/civil_days.h"
#include "platform/platform.h"
#include "platform/windows/wide.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace tw::platform {

namespace {

constexpr long long DAY = 86400;

using civil::days_from_civil;
using civil::floor_div;
using civil::is_leap;
using civil::year_of;

// The local moment (seconds) a SYSTEMTIME change date names in year y: an
// absolute date, or "the nth (5 = last) weekday of the month".
long long change_moment(const SYSTEMTIME& st, long long y) {
    long long tod = st.wHour * 3600LL + st.wMinute * 60LL + st.wSecond;
    // A change date with a year is a fixed date and is used as it stands, whatever y is.
    if (st.wYear != 0)
        return days_from_civil(st.wYear, st.wMonth, st.wDay) * DAY + tod;
    static constexpr int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int mlen = len[st.wMonth - 1] + (st.wMonth == 2 && is_leap(y) ? 1 : 0);
    long long first = days_from_civil(y, st.wMonth, 1);
    // Day 0, 1 January 1970, was a Thursday, hence the 4. Adding 7 keeps the remainder from being
    // negative before 1970.
    int wd_first = static_cast<int>(((first % 7) + 7 + 4) % 7); // Sunday = 0
    // Second Sunday of March 2024: the 1st is a Friday (5), so (0 - 5 + 7) % 7 = 2 days lead to
    // the first Sunday and 7 more to the 10th.
    long long d = first + (st.wDayOfWeek - wd_first + 7) % 7 + (st.wDay - 1) * 7LL;
    // For "last", wDay is 5 and may overshoot. The fifth Sunday counted from 1 October 2024 would
    // be day 34, so one week back gives the 27th.
    while (d >= first + mlen)
        d -= 7;
    return d * DAY + tod;
}

// A zone that follows Windows' rules year by year. The cache is filled from const methods, so it
// and its mutex are mutable, and one object can serve several threads.
class WindowsZone final : public TimeZone {
public:
    explicit WindowsZone(const DYNAMIC_TIME_ZONE_INFORMATION& d) : dtzi_(d) {}

    long long offset_at(long long utc) const override {
        long long y = year_of(floor_div(utc, DAY));
        // The zone data covers the years Windows can name.
        y = std::max(1601LL, std::min(30827LL, y));
        TIME_ZONE_INFORMATION tzi = for_year(static_cast<int>(y));
        // A Windows bias is the minutes to add to local time to reach UTC, so the sign is turned:
        // -60 becomes +3600 seconds.
        long long std_off = -(tzi.Bias + tzi.StandardBias) * 60LL;
        // Month 0 marks a year without a change to or from daylight time.
        if (tzi.StandardDate.wMonth == 0 || tzi.DaylightDate.wMonth == 0)
            return std_off;
        long long dst_off = -(tzi.Bias + tzi.DaylightBias) * 60LL;
        // Each change is given in the wall time that holds just before it, so the start uses the
        // standard offset and the end the daylight one. In Berlin 02:00 less 1 hour and 03:00 less
        // 2 hours both give 01:00 UTC.
        long long s = change_moment(tzi.DaylightDate, y) - std_off;
        long long e = change_moment(tzi.StandardDate, y) - dst_off;
        // In the southern hemisphere daylight time runs across New Year, so s is after e and the
        // standard stretch between them is ruled out instead.
        bool dst = s < e ? (utc >= s && utc < e) : !(utc >= e && utc < s);
        return dst ? dst_off : std_off;
    }

private:
    TIME_ZONE_INFORMATION for_year(int y) const {
        std::lock_guard lock(mutex_);
        if (auto it = years_.find(y); it != years_.end())
            return it->second;
        TIME_ZONE_INFORMATION tzi{};
        DYNAMIC_TIME_ZONE_INFORMATION d = dtzi_;
        // If Windows has no answer for the year, the zone's base rules are used. The year fits a
        // USHORT because offset_at limits it.
        if (!GetTimeZoneInformationForYear(static_cast<USHORT>(y), &d, &tzi)) {
            tzi = {};
            tzi.Bias = dtzi_.Bias;
            tzi.StandardBias = dtzi_.StandardBias;
            tzi.DaylightBias = dtzi_.DaylightBias;
            tzi.StandardDate = dtzi_.StandardDate;
            tzi.DaylightDate = dtzi_.DaylightDate;
        }
        // Limits the memory used; once the cache is full, a new year is still answered but looked
        // up each time.
        if (years_.size() < 10000)
            years_.emplace(y, tzi);
        return tzi;
    }

    DYNAMIC_TIME_ZONE_INFORMATION dtzi_;
    mutable std::mutex mutex_;
    mutable std::unordered_map<int, TIME_ZONE_INFORMATION> years_;
};

} // namespace

// Zones are cached by Windows key, so IANA names that map to the same key share one object. A name
// without a mapping gives null.
std::shared_ptr<const TimeZone> system_time_zone(std::string_view iana_name) {
    std::string_view key = windows_zone_of_iana(iana_name);
    if (key.empty())
        return nullptr;
    static std::mutex mutex;
    static std::unordered_map<std::string, std::shared_ptr<const TimeZone>> cache;
    std::string k(key);
    std::lock_guard lock(mutex);
    if (auto it = cache.find(k); it != cache.end())
        return it->second;
    std::wstring wkey = widen(key);
    std::shared_ptr<const TimeZone> zone;
    DYNAMIC_TIME_ZONE_INFORMATION d{};
    for (DWORD i = 0; EnumDynamicTimeZoneInformation(i, &d) == ERROR_SUCCESS; ++i) {
        if (_wcsicmp(d.TimeZoneKeyName, wkey.c_str()) == 0) {
            zone = std::make_shared<WindowsZone>(d);
            break;
        }
    }
    // A key that was not found is stored too, as null, so the list is not searched for it again.
    cache.emplace(k, zone);
    return zone;
}

} // namespace tw::platform
