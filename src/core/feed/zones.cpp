/*
 * Turns a TZID into an object that gives the UTC offset in force at an instant, and uses such an
 * object to turn wall times into instants. resolve_zone asks the system's zones first and falls
 * back on the feed's own definitions, which zone_from_definition expands into a sorted list of
 * onsets. utc_of_wall works with either kind, since it needs nothing but offset_at. Instants, wall
 * times and offsets are all in seconds.
 */
#include "feed/zones.h"

#include "feed/recur.h"

#include <algorithm>
#include <utility>

namespace tw {

namespace {

constexpr long long DAY = 86400;
// Onsets are listed up to here; later instants keep the last offset.
const long long LIST_END = (2200LL - 1970) * 36524 / 100 * DAY;
const long long LIST_FROM = (1900LL - 1970) * 36524 / 100 * DAY;
constexpr size_t MAX_ONSETS = 2000;

class FixedZone final : public Zone {
public:
    explicit FixedZone(long long off) : off_(off) {}
    long long offset_at(long long) const override { return off_; }

private:
    long long off_;
};

class DefinedZone final : public Zone {
public:
    // Must be sorted by instant before offset_at is called, because its binary search relies on
    // that order.
    std::vector<std::pair<long long, long long>> onsets; // (UTC instant, offset from then on)
    long long before = 0;

    long long offset_at(long long utc) const override {
        // Finds the first onset later than utc, so the one before it is in force; an onset exactly
        // at utc already counts.
        auto it = std::upper_bound(onsets.begin(), onsets.end(), utc,
                                   [](long long t, const auto& o) { return t < o.first; });
        return it == onsets.begin() ? before : std::prev(it)->second;
    }
};

bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
        char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
        if (x != y)
            return false;
    }
    return true;
}

std::shared_ptr<const Zone> by_name(std::string_view name) {
    if (iequal(name, "UTC") || iequal(name, "GMT") || iequal(name, "Z") || iequal(name, "Etc/UTC") ||
        iequal(name, "Etc/GMT"))
        return std::make_shared<FixedZone>(0);
    if (auto z = platform::system_time_zone(name))
        return z;
    if (auto iana = platform::iana_of_windows_zone(name); !iana.empty())
        return platform::system_time_zone(iana);
    return nullptr;
}

} // namespace

std::shared_ptr<const Zone> zone_from_definition(const ZoneDefinition& def, RecurBudget* budget) {
    RecurBudget own(RECUR_MAX_WORK);
    RecurBudget& spend = budget ? *budget : own;
    if (def.parts.empty())
        return nullptr;
    auto z = std::make_shared<DefinedZone>();
    long long first = 0;
    bool have_first = false;
    for (const auto& p : def.parts) {
        size_t listed = 0;
        auto add = [&](long long wall) {
            // The wall time is read in the offset before the change: an onset at 02:00 with
            // offset_from 3600 is 01:00 UTC.
            long long utc = wall - p.offset_from;
            z->onsets.emplace_back(utc, p.offset_to);
            // Tracks the earliest onset over all parts; its offset_from serves the instants before
            // the list begins.
            if (!have_first || utc < first) {
                first = utc;
                have_first = true;
                z->before = p.offset_from;
            }
            return ++listed < MAX_ONSETS;
        };
        if (!p.rrule.empty())
            recur_walk(parse_recur(p.rrule), p.start, std::nullopt, LIST_FROM, LIST_END, add, spend);
        else
            add(p.start);
        for (long long r : p.rdates)
            if (!add(r))
                break;
    }
    std::sort(z->onsets.begin(), z->onsets.end());
    return z;
}

std::string_view zone_name(std::string_view tzid) {
    while (!tzid.empty() && (tzid.front() == ' ' || tzid.front() == '"'))
        tzid.remove_prefix(1);
    while (!tzid.empty() && (tzid.back() == ' ' || tzid.back() == '"'))
        tzid.remove_suffix(1);
    return tzid;
}

std::shared_ptr<const Zone> resolve_zone(std::string_view tzid, const std::vector<ZoneDefinition>& defs,
                                         RecurBudget* budget) {
    tzid = zone_name(tzid);
    if (tzid.empty())
        return nullptr;
    // System data wins over a definition in the feed with the same id.
    if (auto z = by_name(tzid))
        return z;
    // Globally unique forms such as "/mozilla.org/20070129_1/Europe/Berlin" end in the name.
    for (size_t slash = tzid.find('/'); slash != std::string_view::npos; slash = tzid.find('/', slash + 1))
        if (slash + 1 < tzid.size())
            if (auto z = by_name(tzid.substr(slash + 1)))
                return z;
    for (const auto& d : defs)
        if (d.tzid == tzid)
            return zone_from_definition(d, budget);
    return nullptr;
}

// Tries the offsets found a day either side and checks whether each still holds at the instant it
// yields.
long long utc_of_wall(const Zone& zone, long long wall) {
    long long a = zone.offset_at(wall - DAY), b = zone.offset_at(wall + DAY);
    long long ua = wall - a, ub = wall - b;
    bool va = zone.offset_at(ua) == a, vb = zone.offset_at(ub) == b;
    // With clocks going from +2 to +1 at 01:00 UTC, 02:30 yields 00:30 and 01:30 UTC, and both
    // hold.
    if (va && vb)
        return std::min(ua, ub);
    if (vb && !va)
        return ub;
    // Also reached when neither holds: going from +1 to +2 at 01:00 UTC, 02:30 becomes 01:30 UTC,
    // which the new offset shows as 03:30.
    return ua;
}

} // namespace tw
