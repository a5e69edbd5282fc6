#include "platform/platform.h"

namespace tw::platform {

// X11 and Wayland sessions have no foreground lock to work around.
bool is_foreground_window(void*) {
    return true;
}

void flash_until_foreground(void*) {}

} // namespace tw::platform
