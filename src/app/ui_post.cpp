/*
 * Lets worker threads hand a callable to the thread of one registered QObject; the mutex keeps
 * that receiver from being swapped between the null check and the posting, and with none set the
 * callable is dropped.
 */
#include "app/ui_post.h"

#include <QMetaObject>
#include <QObject>
#include <mutex>
#include <thread>

namespace tw {

namespace {
std::mutex g_mutex;
QObject* g_receiver = nullptr;
} // namespace

void set_ui_receiver(QObject* receiver) {
    std::lock_guard lock(g_mutex);
    g_receiver = receiver;
}

void post_to_ui(std::function<void()> fn) {
    std::lock_guard lock(g_mutex);
    if (g_receiver)
        QMetaObject::invokeMethod(g_receiver, std::move(fn), Qt::QueuedConnection);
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
