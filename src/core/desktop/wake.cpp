#include "desktop/wake.h"

#include "platform/platform.h"

namespace tw {

namespace {
std::optional<std::chrono::sys_seconds> g_armed;
bool g_known = false; // whether g_armed says what the system holds
} // namespace

void keep_wake_timer(bool on, std::optional<LocalDateTime> next) {
    if (!platform::wake_timer_supported())
        return;
    const std::optional<std::chrono::sys_seconds> want = on && next ? utc_from_local(*next) : std::nullopt;
    if (g_known && want == g_armed)
        return;
    g_known = platform::arm_wake_timer(want) || !want; // a refused arming is tried again next time
    g_armed = g_known ? want : std::nullopt;
}

std::optional<std::chrono::sys_seconds> wake_timer_due() {
    return g_armed;
}

} // namespace tw
