// Dates and times as the user sees them: English names and AM/PM, whatever the
// process locale says.
#pragma once

#include "model/time.h"

#include <string>

namespace tw {

// strftime-like with the C locale's names: %A %a %B %b %d %m %Y %H %I %M %S %p %%.
std::string format_time(LocalDateTime t, std::string_view fmt);
// "9:05 AM": "%I:%M %p" without the leading zero.
std::string clock_text(LocalDateTime t);
// "Monday, 05 January 2026"
std::string long_date(LocalDateTime t);
// For a ring that came well after its alarm fell due (the PC was off or asleep,
// the clock jumped): "Due Thu 3 Dec, 9:00 AM \u2014 4d 2h late", with the year when
// it is not rang's. Empty when it rang within a minute of due.
std::string late_line(LocalDateTime due, LocalDateTime rang);
// "Good morning" / "Good afternoon" / "Good evening"
std::string greeting_for(LocalDateTime t);

} // namespace tw
