// The wake timer as Windows holds it: its due time read back from the system.
#include "desktop/wake.h"

#include <gtest/gtest.h>

#include <string>
#include <windows.h>

namespace tw {
namespace {

// Seconds until the process's wake timer fires, as the kernel reports it.
std::optional<long long> remaining_seconds() {
    // The name must match the one keep_wake_timer gives its timer, process id included, or the
    // timer is not found and the result is empty.
    const std::wstring name = L"Local\\Tockwell.Wake." + std::to_wstring(GetCurrentProcessId());
    HANDLE t = OpenWaitableTimerW(TIMER_QUERY_STATE, FALSE, name.c_str());
    if (!t)
        return std::nullopt;
    struct {
        LARGE_INTEGER remaining;
        BOOLEAN signalled;
    } info{};
    using Query = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryTimer")));
    // A missing function counts as a failed query.
    const LONG status = query ? query(t, 0, &info, sizeof info, nullptr) : -1;
    CloseHandle(t);
    if (status != 0)
        return std::nullopt;
    // The kernel counts in units of 100 ns, ten million to the second. The division drops the
    // fraction, so 3599.9 s left reads as 3599.
    return info.remaining.QuadPart / 10000000LL;
}

TEST(WakeWindows, TheTimerFollowsTheNextAlarmAndStopsWhenOff) {
    using namespace std::chrono;
    // Whole seconds, so that the due time can be compared for equality below.
    const auto now = floor<seconds>(system_clock::now());
    struct Case {
        bool on;
        seconds ahead;
        bool armed;
    } cases[] = {{true, hours(1), true}, {true, hours(26) + minutes(7), true}, {false, hours(1), false}};
    // The order matters: the case that is off follows an armed one, so it shows a running timer
    // being stopped.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "on " << c.on << ", ahead " << c.ahead.count() << " s");
        keep_wake_timer(c.on, local_from_utc(now + c.ahead));
        if (!c.armed) {
            EXPECT_FALSE(wake_timer_due());
            continue;
        }
        EXPECT_EQ(wake_timer_due(), now + c.ahead);
        auto left = remaining_seconds();
        ASSERT_TRUE(left);
        // An hour ahead must read between 3540 and 3600 s; the minute of slack covers a slow run.
        EXPECT_LE(*left, c.ahead.count());
        EXPECT_GE(*left, c.ahead.count() - 60);
    }
    keep_wake_timer(true, std::nullopt); // no alarm ahead
    EXPECT_FALSE(wake_timer_due());
}

} // namespace
} // namespace tw
