/*
 * Runs the app's background calendar sync from end to end, with a real window, a loopback server
 * and a fixed clock. Each run starts one sync through _gcal_once, then pumps the event loop until
 * the server has counted the request and the posted merge has had time to run. The tests then look
 * at the store and the status line. The server's hit counter and reply status live in the fixture,
 * so a test can change the reply between runs.
 */
#include "app/app.h"
#include "app/main_window.h"
#include "loopback_server.h"
#include "model/rules.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QThread>
#include <chrono>
#include <gtest/gtest.h>

namespace tw {
namespace {

using test::HttpReply;
using test::LoopbackServer;
using test::TempDir;

// The event starts 25 hours after the fixture's clock, and the alarm is expected ten minutes
// before it, at 09:50.
const std::string CAL = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:bg\r\nSUMMARY:Board\r\n"
                        "DTSTART:20260306T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

class BackgroundSync : public ::testing::Test {
protected:
    TempDir home;
    test::ScopedEnv config{"XDG_CONFIG_HOME", (home / "config").string()};
    TempDir dir;
    FixedClock clock{*parse_iso("2026-03-05T09:00:00")};
    // Declared before the server, as is status, because its handler uses both: they must exist
    // before it starts and outlive it.
    std::atomic<int> hits{0};
    int status = 200;
    LoopbackServer server{[this](const test::SeenRequest&) {
        ++hits;
        return HttpReply{status, status == 200 ? "OK" : "Server Error", {}, CAL};
    }};
    Store store{dir / "data.json"};

    Dialogs quiet() {
        auto none = [](QWidget*, const QString&, const QString&) {};
        return {none, none,
                [](QWidget*, const QString&, const QString&, const std::function<void(bool)>& done) {
                    // Declines at once, so a question can never hold up a test.
                    done(false);
                }};
    }

    // Runs the event loop until pred holds or ms pass.
    static bool wait_for(const std::function<bool()>& pred, int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // The condition is tested before the deadline, so it gets at least one look even with no
        // time allowed.
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            QApplication::processEvents();
            QThread::msleep(10);
        }
        return true;
    }

    // Lets the worker and the posted merge run; true when the server was asked.
    bool run_once(App& app, int expected_hits, int wait_ms = 5000) {
        app._gcal_once();
        // The count runs on from the start of the test, so a second run has to expect 2, not 1.
        bool asked = wait_for([&] { return hits >= expected_hits; }, wait_ms);
        // The hit is counted before the reply is even built, so the merge is still to come. A
        // condition that never holds simply keeps the event loop turning for 300 ms.
        wait_for([] { return false; }, 300);
        return asked;
    }
};

TEST_F(BackgroundSync, MergesOnTheUiThreadAndSaysWhatChanged) {
    store.settings()["gcal_url"] = server.url("/private-abc/basic.ics");
    MainWindow root;
    App app(&root, store, clock, quiet());
    ASSERT_TRUE(run_once(app, 1));
    ASSERT_EQ(store.alarms().size(), 1u);
    EXPECT_EQ(store.alarms()[0]["time"], "09:50");
    EXPECT_EQ(app.status_line(), "09:00 AM  \u2022  Google Calendar  \u2022  1 new, 0 removed");

    // Only updates: no status text.
    app.set_status("Ready");
    ASSERT_TRUE(run_once(app, 2));
    EXPECT_TRUE(app.status_line().endsWith("Ready"));

    // A failure is silent and changes nothing.
    status = 500;
    Json before = store.alarms();
    ASSERT_TRUE(run_once(app, 3));
    EXPECT_EQ(store.alarms(), before);
    EXPECT_TRUE(app.status_line().endsWith("Ready"));
}

TEST_F(BackgroundSync, NothingIsFetchedWhenOffOrWithoutALink) {
    MainWindow root;
    App app(&root, store, clock, quiet());
    // That nothing is fetched can only be shown by waiting, hence the shorter limit of one second.
    EXPECT_FALSE(run_once(app, 1, 1000)); // no link
    store.settings()["gcal_url"] = server.url("/private-abc/basic.ics");
    store.settings()["gcal_auto"] = false;
    EXPECT_FALSE(run_once(app, 1, 1000));
    store.settings()["gcal_auto"] = true; // read again at the next run
    // Still the first hit, since neither run before it reached the server.
    EXPECT_TRUE(run_once(app, 1));
    EXPECT_EQ(store.alarms().size(), 1u);
}

} // namespace
} // namespace tw
