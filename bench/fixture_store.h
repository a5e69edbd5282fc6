// A store shaped like the anchors' JSON document: 10,000 alarms, 1,000 notes.
#pragma once

#include "model/rules.h"

#include <string>

namespace tw::bench {

inline Json make_alarms(int n, LocalDateTime base) {
    Json alarms = Json::array();
    const char* repeats[] = {"Once", "Daily", "Weekdays", "Weekly", "Monthly"};
    for (int i = 0; i < n; ++i) {
        // Alarms are 37 minutes apart, starting 5 minutes after base: i = 0 gives +5, i = 1 gives
        // +42, and i = 9999 about 257 days.
        Json a = new_alarm(Json::object(), base, base + std::chrono::minutes(37 * i + 5));
        a["title"] = "Réunion équipe 🎉 #" + std::to_string(i);
        // Quotes, backslash, tab, newline and non-ASCII text make the JSON writer and reader
        // handle escapes and multibyte characters.
        a["details"] = "Line one\nline \"two\" with a tab\tand a backslash \\ — ünïcödé";
        // Cycles of 5 here and 7 below share no factor, so each repeat kind occurs with and
        // without last_fired.
        a["repeat"] = repeats[i % 5];
        if (i % 7 == 0)
            a["last_fired"] = format_iso(base - std::chrono::hours(1));
        alarms.push_back(std::move(a));
    }
    return alarms;
}

inline Json make_notes(int n) {
    Json notes = Json::array();
    for (int i = 0; i < n; ++i)
        notes.push_back(Json{{"id", random_id(10)},
                             {"title", "Note " + std::to_string(i)},
                             {"body", "Remember the milk, the eggs and the 日本語 bread.\nSecond line."},
                             {"color", "#fff3a6"},
                             {"created", "2026-02-01 08:00:00"}});
    return notes;
}

} // namespace tw::bench
