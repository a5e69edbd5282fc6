/*
 * Reports wake timers as unsupported and turns down every request to arm one.
 */
#include "platform/platform.h"

namespace tw::platform {

bool wake_timer_supported() {
    return false;
}

bool arm_wake_timer(std::optional<std::chrono::sys_seconds>) {
    return false;
}

} // namespace tw::platform
