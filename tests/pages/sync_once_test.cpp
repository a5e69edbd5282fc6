// One calendar sync at a time: the background sync and "Sync now" never overlap,
// and the sync card says when a feed was cut.
#include "settings_fixture.h"

#include "feed/gcal.h"
#include "look/palette.h"

namespace tw::test {
namespace {

const std::string CAL = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:standup\r\nSUMMARY:Standup\r\n"
                        "DTSTART:20260306T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

// A server that holds every answer until released.
class HeldServer {
public:
    // The handler counts the request before it waits, so asked() tells that a sync is under way
    // while its answer is still held. The 20 second limit lets a failing test end instead of
    // hanging.
    HeldServer()
        : server_([this](const SeenRequest&) {
              std::unique_lock lock(m_);
              ++asked_;
              cv_.notify_all();
              cv_.wait_for(lock, std::chrono::seconds(20), [&] { return released_; });
              return HttpReply{200, "OK", {}, CAL};
          }) {}
    // Wakes a handler that is still waiting, so the server can shut down without sitting out the
    // limit.
    ~HeldServer() { release(); }
    void release() {
        std::lock_guard lock(m_);
        // Stays true from here on: later requests are answered at once.
        released_ = true;
        cv_.notify_all();
    }
    int asked() {
        std::lock_guard lock(m_);
        return asked_;
    }
    std::string url() { return server_.url("/private/cal.ics"); }

private:
    std::mutex m_;
    std::condition_variable cv_;
    int asked_ = 0;
    bool released_ = false;
    // Declared last, so it is built after the mutex, condition and flags its handler uses, and
    // destroyed before them.
    LoopbackServer server_;
};

using SyncOnce = SettingsFixture;

TEST_F(SyncOnce, SyncNowWaitsForTheBackgroundSync) {
    HeldServer server;
    type_link(server.url());
    app->_gcal_once();
    ASSERT_TRUE(wait_until([&] { return server.asked() == 1; }));
    click("sync_now");
    EXPECT_EQ(colour_of(gstat()), ORANGE);
    EXPECT_TRUE(gstat()->text().contains("being synced")) << gstat()->text().toStdString();
    // Another background run skips too.
    app->_gcal_once();
    // The condition cannot come true, so this just runs for 300 ms, long enough for an unwanted
    // request to show up in the count.
    wait_until([] { return false; }, 300);
    EXPECT_EQ(server.asked(), 1);

    server.release();
    // The imported alarm shows that the background sync has delivered its result; a click before
    // that could be turned away again.
    ASSERT_TRUE(wait_until([&] { return store.alarms().size() == 1; }));
    click("sync_now");
    ASSERT_TRUE(wait_until([&] { return gstat()->text().contains("updated"); }));
    EXPECT_EQ(server.asked(), 2);
}

TEST_F(SyncOnce, TheBackgroundSyncSkipsWhileSyncNowRuns) {
    HeldServer server;
    type_link(server.url());
    click("sync_now");
    ASSERT_TRUE(wait_until([&] { return server.asked() == 1; }));
    app->_gcal_once();
    click("sync_now"); // pressed again while it runs: nothing more
    wait_until([] { return false; }, 300);
    EXPECT_EQ(server.asked(), 1);
    server.release();
    ASSERT_TRUE(wait_until([&] { return gstat()->text().contains("1 new"); }));
    EXPECT_EQ(server.asked(), 1);
    // The finished "Sync now" must have given up its claim, or this run would be skipped and the
    // second request would not come.
    app->_gcal_once();
    ASSERT_TRUE(wait_until([&] { return server.asked() == 2; }));
}

// A feed of one short rule: the card says how far it was imported.
TEST_F(SyncOnce, TheCardSaysWhenAFeedWasCut) {
    // Three rules without COUNT or UNTIL, so the feed has no end. Together they give three event
    // times a minute and pass 2,000 within 667 minutes.
    std::string cal = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < 3; ++i)
        cal += "BEGIN:VEVENT\r\nUID:flood" + std::to_string(i) +
               "\r\nDTSTART:20260305T100000\r\nRRULE:FREQ=MINUTELY\r\nEND:VEVENT\r\n";
    cal += "END:VCALENDAR\r\n";
    // The handler reads cal by reference, so cal has to be declared before the server and outlive
    // it.
    LoopbackServer server([&](const SeenRequest&) { return HttpReply{200, "OK", {}, cal}; });
    type_link(server.url("/flood.ics"));
    click("sync_now");
    ASSERT_TRUE(wait_until([&] { return gstat()->text().contains("new,"); }));
    EXPECT_TRUE(gstat()->text().startsWith("2000 new, 0 updated, 0 removed"))
        << gstat()->text().toStdString();
    EXPECT_TRUE(gstat()->text().contains("\nOnly the nearest 2,000 event times were imported."));
    // The import worked, yet the card takes the warning colour because part of the feed was left
    // out.
    EXPECT_EQ(colour_of(gstat()), ORANGE);
    EXPECT_EQ(store.alarms().size(), GCAL_MAX_IMPORTED);
}

} // namespace
} // namespace tw::test
