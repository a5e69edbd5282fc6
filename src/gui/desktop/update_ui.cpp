/*
 * Runs the update check and the install on worker threads and brings their reports back to the UI
 * thread. Both entry points wrap context in a guard, move the arguments into a worker and finish
 * through report_back, which posts the call of done.
 */
#include "desktop/update_ui.h"

#include "host/brand.h"
#include "host/ui_post.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace tw {

std::string update_available_status(const std::string& remote) {
    return "Update " + remote + " available  -  Settings \u203A Updates";
}

std::string update_available_notice(const std::string& remote) {
    return std::string(APP_NAME) + " " + remote + " is available.";
}

namespace {
// The guard was made on the UI thread; the worker only carries it along and never
// reads it, since the object may be destroyed meanwhile.
void report_back(QPointer<QObject> guard, std::function<void(const UpdateReport&)> done,
                 UpdateReport report) {
    // Sharing the report means that copying the posted function copies a pointer, not the report.
    // The guard is tested when the post runs, on the thread that may destroy the object.
    post_to_ui([guard = std::move(guard), done = std::move(done),
                report = std::make_shared<UpdateReport>(std::move(report))] {
        if (guard)
            done(*report);
    });
}
} // namespace

void check_for_updates_async(QObject* context, std::string source,
                             std::function<void(const UpdateReport&)> done, RemoteOptions options) {
    run_worker([guard = QPointer<QObject>(context), source = std::move(source), done = std::move(done),
                options]() mutable {
        // Should the check throw, run_worker swallows the exception and done is not called. The
        // lambda is mutable so that guard and done can be moved out; it runs once.
        report_back(std::move(guard), std::move(done), check_for_updates(source, options));
    });
}

void install_update_async(QObject* context, std::string source, std::function<void(const UpdateReport&)> done,
                          UpdateTarget target) {
    run_worker([guard = QPointer<QObject>(context), source = std::move(source), done = std::move(done),
                target = std::move(target)]() mutable {
        report_back(std::move(guard), std::move(done), install_update(source, target));
    });
}

} // namespace tw
