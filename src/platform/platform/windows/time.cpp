#include "platform/platform.h"

namespace tw::platform {

namespace {

// The CRT converts only 1970 to 3000. The Gregorian calendar repeats every 400
// years (same weekdays, same leap days), so an instant outside that range is
// converted from its twin inside it and the year moved back out.
constexpr std::time_t CYCLE = 146097LL * 86400;
constexpr std::time_t CRT_END = 32503680000; // 3000-01-01 00:00 UTC
constexpr int CYCLE_YEARS = 400;

} // namespace

std::tm local_tm(std::time_t t) {
    int cycles = 0;
    for (; t >= CRT_END; t -= CYCLE)
        ++cycles;
    for (; t < 0; t += CYCLE)
        --cycles;
    std::tm out{};
    localtime_s(&out, &t);
    out.tm_year += CYCLE_YEARS * cycles;
    return out;
}

std::optional<std::time_t> time_from_local(const std::tm& wall) {
    std::tm copy = wall;
    copy.tm_isdst = -1;
    int cycles = 0;
    for (; copy.tm_year >= 3000 - 1900 - 1; copy.tm_year -= CYCLE_YEARS)
        ++cycles;
    for (; copy.tm_year < 1971 - 1900; copy.tm_year += CYCLE_YEARS)
        --cycles;
    std::time_t t = std::mktime(&copy);
    if (t == static_cast<std::time_t>(-1))
        return std::nullopt;
    return t + cycles * CYCLE;
}

} // namespace tw::platform
