// The reader of zoneinfo files (TZif, RFC 8536) behind system_time_zone.
#pragma once

#include "platform/platform.h"

#include <memory>
#include <string>

namespace tw::platform {

// The zone a TZif file's bytes describe (its transitions, then the rule of its
// footer); nothing when the bytes are not a whole, well-formed file.
std::shared_ptr<const TimeZone> read_tzif(const std::string& bytes);

} // namespace tw::platform
