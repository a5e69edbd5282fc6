// Sound previews of the alarm editor ("▶ test", 2600 ms) and the Settings
// page's default-sound chip (2200 ms).
#pragma once

#include <string>

namespace tw {

// Plays sound on RINGER without forcing the volume and ends it ms later. Does
// nothing while an alarm rings, and its end never silences an alarm that began
// to ring meanwhile.
void play_preview(const std::string& sound, int ms);

} // namespace tw
