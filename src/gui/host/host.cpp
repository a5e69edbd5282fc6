/*
 * Warns and returns true for an alarm that rings now; an empty id passes.
 */
#include "host/host.h"

namespace tw {

bool Host::refuse_ringing(const std::string& alarm_id) {
    if (alarm_id.empty() || !ringing().count(alarm_id))
        return false;
    dialogs().warning(window(), "Alarm ringing", "Confirm the ringing alarm first.");
    return true;
}

} // namespace tw
