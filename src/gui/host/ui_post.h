// Hands work from worker threads to the UI thread.
#pragma once

#include <functional>

class QObject;

namespace tw {

// The UI thread's receiver; nullptr at shutdown, after which posts are dropped.
void set_ui_receiver(QObject* receiver);
// Runs fn on the UI thread's event loop as soon as it is free. Any thread.
void post_to_ui(std::function<void()> fn);
// Runs work on a worker thread that never keeps the process alive.
void run_worker(std::function<void()> work);

} // namespace tw
