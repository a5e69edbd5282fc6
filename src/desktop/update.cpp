/*
 * Deletes the previous executable that may lie beside the running one.
 */
#include "desktop/update.h"

#include "platform/platform.h"

#include <filesystem>

namespace tw {

void cleanup_old_update() {
    auto exe = platform::executable_path();
    if (exe.empty())
        return;
    auto old = exe;
    // Appended to the whole name: app.exe gives app.exe.old, not app.old.
    old += ".old";
    std::error_code ec;
    std::filesystem::remove(old, ec);
}

} // namespace tw
