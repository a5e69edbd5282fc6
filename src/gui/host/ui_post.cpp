#include "host/ui_post.h"

#include <QMetaObject>
#include <QObject>
#include <deque>
#include <mutex>
#include <thread>

namespace tw {

namespace {

// Our own queue under our own lock: the hand-over's ordering is then visible to
// the thread sanitizer, which cannot see inside Qt's event queue.
std::mutex g_mutex;
QObject* g_receiver = nullptr;
std::deque<std::function<void()>> g_queue;
bool g_drain_posted = false;

// On the UI thread: runs what was posted until now; later posts get a new drain,
// so a post that posts again never holds up the event loop.
void drain() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(g_mutex);
        batch.swap(g_queue);
        g_drain_posted = false;
    }
    for (auto& fn : batch)
        fn();
}

} // namespace

void set_ui_receiver(QObject* receiver) {
    std::deque<std::function<void()>> dropped; // destroyed outside the lock
    std::lock_guard lock(g_mutex);
    g_receiver = receiver;
    dropped.swap(g_queue);
    g_drain_posted = false;
}

void post_to_ui(std::function<void()> fn) {
    std::lock_guard lock(g_mutex);
    if (!g_receiver)
        return;
    g_queue.push_back(std::move(fn));
    if (!g_drain_posted) {
        g_drain_posted = true;
        QMetaObject::invokeMethod(g_receiver, &drain, Qt::QueuedConnection);
    }
}

void run_worker(std::function<void()> work) {
    std::thread([w = std::move(work)] {
        try {
            w();
        } catch (...) {
            // a worker's failure never takes the program down
        }
    }).detach();
}

} // namespace tw
