// The click a pressed control makes. The program points CLICK at the ringer's
// click_sound at start-up; until then (and in tests) controls call whatever is set.
#pragma once

#include <functional>

namespace tw {

extern std::function<void()> CLICK;

inline void play_click() {
    if (CLICK)
        CLICK();
}

} // namespace tw
