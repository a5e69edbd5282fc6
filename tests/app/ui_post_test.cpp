// Workers hand results to the UI thread; nothing arrives after shutdown.
#include "host/ui_post.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(UiPost, WorkersResultsArriveOnTheUiThreadInOrderPerWorker) {
    QObject receiver;
    set_ui_receiver(&receiver);
    constexpr int kWorkers = 8, kPosts = 200;
    // Written just by the posted functions, which run on the UI thread, so these plain variables
    // need no lock. Starting at -1 makes 0 the first number expected from each worker.
    std::vector<int> last(kWorkers, -1);
    int received = 0;
    bool wrong_thread = false, out_of_order = false;
    // Atomic because the workers themselves raise it, from their own threads.
    std::atomic<int> finished{0};
    for (int w = 0; w < kWorkers; ++w)
        run_worker([&, w] {
            for (int i = 0; i < kPosts; ++i)
                post_to_ui([&, w, i] {
                    wrong_thread |= QThread::currentThread() != qApp->thread();
                    out_of_order |= i != last[w] + 1;
                    last[w] = i;
                    ++received;
                });
            ++finished;
        });
    QElapsedTimer t;
    t.start();
    // Waits for the workers as well as the 1600 posts, since both use this test's local variables.
    // The time limit turns a lost post into a failure instead of a hang.
    while ((received < kWorkers * kPosts || finished < kWorkers) && t.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(received, kWorkers * kPosts);
    EXPECT_FALSE(wrong_thread);
    EXPECT_FALSE(out_of_order);
    set_ui_receiver(nullptr);
}

TEST(UiPost, PostsAfterShutdownAreDropped) {
    auto* receiver = new QObject;
    set_ui_receiver(receiver);
    // go holds the worker back until the receiver is gone; done keeps the locals alive until it
    // has finished with them.
    std::atomic<bool> go{false}, done{false};
    bool ran = false;
    run_worker([&] {
        while (!go)
            QThread::msleep(1);
        post_to_ui([&] { ran = true; });
        done = true;
    });
    // Unset before the delete, so no post can be aimed at a destroyed object.
    set_ui_receiver(nullptr);
    delete receiver;
    go = true;
    while (!done)
        QThread::msleep(1);
    // Gives a wrongly queued post its chance to run before the check.
    QApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(UiPost, AThrowingWorkerDoesNotTakeTheProgramDown) {
    std::atomic<bool> after{false};
    // An exception that leaves a thread's function ends a C++ program, so run_worker has to catch
    // it.
    run_worker([] { throw std::runtime_error("network gone"); });
    run_worker([&] { after = true; });
    QElapsedTimer t;
    t.start();
    while (!after && t.elapsed() < 5000)
        QThread::msleep(1);
    EXPECT_TRUE(after);
}

} // namespace
} // namespace tw
