#include "ringing/preview.h"
#include "ringing/ringer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace tw {
namespace {

// Runs the event loop until done() or the time is up.
bool pump(
    int ms, const std::function<bool()>& done = [] { return false; }) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// RINGER has no sounds folder here, so nothing is heard; what counts is who
// ends what.
TEST(Preview, EndsItselfButNeverAnAlarm) {
    play_preview("Bell", 50);
    EXPECT_TRUE(RINGER.busy());
    EXPECT_FALSE(RINGER.alarm_ringing());
    EXPECT_TRUE(pump(5000, [] { return !RINGER.busy(); }));

    // An alarm that starts ringing during the preview outlives its end.
    play_preview("Chime", 50);
    RINGER.start("Siren", false);
    pump(200);
    EXPECT_TRUE(RINGER.alarm_ringing());

    // While it rings, a preview is refused.
    play_preview("Beeps", 10);
    pump(100);
    EXPECT_TRUE(RINGER.alarm_ringing());
    RINGER.stop();
    EXPECT_FALSE(RINGER.busy());
}

} // namespace
} // namespace tw
