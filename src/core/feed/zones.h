// The time zones a feed names by TZID: IANA names through the system's zone
// data, Windows names through CLDR's mapping to IANA names, and else the feed's
// own VTIMEZONE definition.
#pragma once

#include "platform/platform.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

using Zone = platform::TimeZone;

// One STANDARD or DAYLIGHT part of a VTIMEZONE.
struct ZoneObservance {
    long long start = 0; // wall time of its first onset, in offset_from
    long long offset_from = 0, offset_to = 0;
    std::string rrule;
    std::vector<long long> rdates; // wall times, in offset_from
};

struct ZoneDefinition {
    std::string tzid;
    std::vector<ZoneObservance> parts;
};

class RecurBudget;

// A zone that follows a VTIMEZONE definition; nothing when it has no parts. Its
// rules' walks charge `budget` when given; a spent budget leaves the onsets found
// so far.
std::shared_ptr<const Zone> zone_from_definition(const ZoneDefinition& def, RecurBudget* budget = nullptr);

// A TZID as resolve_zone reads it: without surrounding blanks and quotes.
std::string_view zone_name(std::string_view tzid);

// The zone a TZID names; nothing when no source knows it (the value is then
// local wall time).
std::shared_ptr<const Zone> resolve_zone(std::string_view tzid, const std::vector<ZoneDefinition>& defs,
                                         RecurBudget* budget = nullptr);

// The instant of a wall time in a zone. A wall time skipped by a change takes the
// offset in force before it; a wall time that occurs twice is the earlier instant.
long long utc_of_wall(const Zone& zone, long long wall);

} // namespace tw
