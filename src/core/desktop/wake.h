// "Wake the PC for alarms": the system's wake timer follows the next alarm.
#pragma once

#include "model/time.h"

#include <chrono>
#include <optional>

namespace tw {

// Arms the wake timer for next (local wall time) while on, cancels it when off or
// when no alarm is ahead; asks the system only when that changes.
void keep_wake_timer(bool on, std::optional<LocalDateTime> next);

// What the wake timer is armed for; nothing when it is not.
std::optional<std::chrono::sys_seconds> wake_timer_due();

} // namespace tw
