#pragma once

#include "model/records.h"
#include "model/time.h"

#include <string>

namespace tw {

// The header's line about the earliest enabled alarm strictly after t:
// "next  •  {title, 38 characters}  •  in {gap}", or "no upcoming alarm".
std::string next_alarm_line(const Json& alarms, LocalDateTime t);
// The same line for an alarm already chosen (nullptr: none).
std::string next_alarm_line(const Json* best, LocalDateTime t);

// The first n characters (code points) of UTF-8 text.
std::string first_chars(const std::string& s, size_t n);

} // namespace tw
