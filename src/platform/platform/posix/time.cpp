/*
 * Converts between time_t and the process's local wall-clock time; time_from_local ignores the
 * caller's tm_isdst and lets mktime decide about daylight saving.
 */
#include "platform/platform.h"

namespace tw::platform {

std::tm local_tm(std::time_t t) {
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

std::optional<std::time_t> time_from_local(const std::tm& wall) {
    std::tm copy = wall;
    copy.tm_isdst = -1;
    std::time_t t = std::mktime(&copy);
    if (t == static_cast<std::time_t>(-1) && !(copy.tm_year == 69 && copy.tm_mday == 31))
        return std::nullopt;
    return t;
}

} // namespace tw::platform
