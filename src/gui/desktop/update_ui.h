// The update check and install for the window: their network part runs on a
// worker, the report comes back on the UI thread.
#pragma once

#include "desktop/update.h"

#include <functional>
#include <string>

class QObject;

namespace tw {

// The status-line text of the start-up check when a newer version waits.
std::string update_available_status(const std::string& remote);
// The tray notification of the start-up check.
std::string update_available_notice(const std::string& remote);

// Runs check_for_updates on a worker and hands its report to done on the UI
// thread, unless context has been destroyed by then.
void check_for_updates_async(QObject* context, std::string source,
                             std::function<void(const UpdateReport&)> done, RemoteOptions options = {});
// Runs install_update on a worker and hands its report to done on the UI thread,
// unless context has been destroyed by then. After Installed, call really_quit.
void install_update_async(QObject* context, std::string source, std::function<void(const UpdateReport&)> done,
                          UpdateTarget target = running_program());

} // namespace tw
