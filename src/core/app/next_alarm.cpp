/*
 * Finds the earliest future firing in one pass and formats it; of two alarms at the same time the
 * first in the list wins, because the comparison is strict.
 */
#include "app/next_alarm.h"

#include "model/rules.h"

namespace tw {

std::string first_chars(const std::string& s, size_t n) {
    size_t i = 0;
    for (size_t count = 0; i < s.size() && count < n; ++count) {
        ++i;
        // In UTF-8 a byte of the form 10xxxxxx continues a character, so a two-byte letter counts
        // once and is not cut in half.
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
            ++i;
    }
    return s.substr(0, i);
}

std::string next_alarm_line(const Json& alarms, LocalDateTime t) {
    const Json* best = nullptr;
    LocalDateTime best_at{};
    for (const auto& a : alarms) {
        const auto times = fire_times(a);
        if (!times.enabled_set) // a missing enabled counts as false here
            continue;
        const auto& nf = times.next_fire;
        if (nf && *nf > t && (!best || *nf < best_at)) {
            best = &a;
            best_at = *nf;
        }
    }
    return next_alarm_line(best, t);
}

std::string next_alarm_line(const Json* best, LocalDateTime t) {
    auto at = best ? next_fire(*best) : std::nullopt;
    if (!at)
        return "no upcoming alarm";
    return "next  \u2022  " + first_chars(text_or(*best, "title"), 38) + "  \u2022  in " + human_gap(*at - t);
}

} // namespace tw
