#include "platform/platform.h"
#include "platform/windows/wide.h"

#include <string>

namespace tw::platform {

namespace {

// Named after the process, so that a test can look at the timer from outside.
HANDLE wake_timer() {
    static HANDLE timer = [] {
        const std::wstring name = L"Local\\Tockwell.Wake." + std::to_wstring(GetCurrentProcessId());
        return CreateWaitableTimerExW(nullptr, name.c_str(), 0, TIMER_MODIFY_STATE | SYNCHRONIZE);
    }();
    return timer;
}

} // namespace

bool wake_timer_supported() {
    return true;
}

bool arm_wake_timer(std::optional<std::chrono::sys_seconds> at) {
    HANDLE timer = wake_timer();
    if (!timer)
        return false;
    if (!at)
        return CancelWaitableTimer(timer) != 0;
    // An absolute due time: 100 ns steps since 1601 (a negative one would be relative).
    constexpr long long from_1601 = 11644473600LL;
    LARGE_INTEGER due;
    due.QuadPart = (at->time_since_epoch().count() + from_1601) * 10000000LL;
    // fResume: the PC wakes from sleep for it (when the power plan allows wake timers).
    return SetWaitableTimer(timer, &due, 0, nullptr, nullptr, TRUE) != 0;
}

} // namespace tw::platform
