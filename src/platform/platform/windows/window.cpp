#include "platform/platform.h"
#include "platform/windows/wide.h"

namespace tw::platform {

bool is_foreground_window(void* window) {
    return window && GetForegroundWindow() == static_cast<HWND>(window);
}

void flash_until_foreground(void* window) {
    if (!window)
        return;
    FLASHWINFO info{};
    info.cbSize = sizeof info;
    info.hwnd = static_cast<HWND>(window);
    info.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG; // the system stops it once the window is active
    info.uCount = 0;
    info.dwTimeout = 0;
    FlashWindowEx(&info);
}

} // namespace tw::platform
