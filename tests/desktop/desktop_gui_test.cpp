/*
 * Exercises the tray picture, the update check an App makes after it starts, and the asynchronous
 * update calls, driving the real event loop instead of faking it. Results arrive through that
 * loop, so the tests start something, pump events until a condition holds or time runs out, then
 * look at the status line, the tray or the captured report. Update sources are either a temporary
 * folder holding version.txt or a loopback HTTP server whose request list shows whether a check
 * took place. Proving that nothing happens takes a fixed wait, since no event marks it.
 */
#include "app/app.h"
#include "app/main_window.h"
#include "desktop/tray.h"
#include "desktop/update_ui.h"
#include "feed/loopback_server.h"
#include "host/resources.h"
#include "host/ui_post.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace tw {
namespace {

using test::HttpReply;
using test::LoopbackServer;
using test::TempDir;

// Runs the event loop until done() holds or ms pass.
template <class F> bool pump_until(F done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    // Each pass handles events for at most about 10 ms, so done() is polled often and must be
    // cheap and free of side effects.
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more after the loop, so a condition met by the very last pass still counts as
    // success.
    return done();
}

// The condition never holds, so the loop runs for the full time; used to give an unwanted event
// its chance to show up.
void pump_for(int ms) {
    pump_until([] { return false; }, ms);
}

TEST(TrayPicture, TheIconFileOrATealSquare) {
    QImage icon = tray_picture(resource_path("tockwell.ico"));
    ASSERT_EQ(icon.size(), QSize(64, 64));
    EXPECT_EQ(icon.format(), QImage::Format_RGBA8888);
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);     // round: the corners are clear
    EXPECT_EQ(qAlpha(icon.pixel(32, 36)), 255); // the dial
    QRgb rim = icon.pixel(32, 12);              // the teal glass at the top
    EXPECT_GT(qGreen(rim), qRed(rim) + 60);

    TempDir dir;
    // The explicit length is needed because the literal starts with a zero byte and would
    // otherwise give an empty string; 14 is 6 escaped bytes, 7 letters and the terminating zero.
    test::write_file(dir / "damaged.ico", std::string("\0\0\1\0\7\0garbage", 14));
    for (auto path : {dir / "missing.ico", dir / "damaged.ico"}) {
        QImage plain = tray_picture(path);
        ASSERT_EQ(plain.size(), QSize(64, 64));
        // The corner must be opaque here, unlike in the real icon, so the fallback cannot be
        // mistaken for it.
        for (QPoint p : {QPoint(0, 0), QPoint(32, 32), QPoint(63, 63)})
            EXPECT_EQ(plain.pixelColor(p), QColor(37, 224, 215, 255));
    }
}

// Member order matters: config reads the path of home while being initialised, so home has to be
// declared first.
class StartupCheck : public ::testing::Test {
protected:
    TempDir home;
    test::ScopedEnv config{"XDG_CONFIG_HOME", (home / "config").string()};
    TempDir dir;
    FixedClock clock{*parse_iso("2026-03-05T09:00:00")};
    std::vector<QString> boxes;

    // Messages are recorded as "title|text" instead of opening a box, and a question is answered
    // no at once, so no test waits for a click. The lambdas hold this, so the fixture must outlive
    // the App.
    Dialogs dialogs() {
        auto note = [this](QWidget*, const QString& t, const QString& m) { boxes.push_back(t + "|" + m); };
        return {note, note,
                [this](QWidget*, const QString& t, const QString& m, const std::function<void(bool)>& done) {
                    boxes.push_back(t + "|" + m);
                    done(false);
                }};
    }
    // Calls within one test use the same data.json, so all three settings are written every time
    // rather than relying on defaults.
    std::unique_ptr<Store> store_with(bool auto_update, const std::string& source) {
        auto store = std::make_unique<Store>(dir / "data.json");
        store->settings()["startup_done"] = true;
        store->settings()["auto_update"] = auto_update;
        store->settings()["update_source"] = source;
        store->save();
        return store;
    }
};

TEST_F(StartupCheck, ANewerVersionIsAnnouncedOnTheStatusLine) {
    TempDir share;
    test::write_file(share / "version.txt", "9.4.1\nBig news\n");
    auto store = store_with(true, share.path().string());
    MainWindow root;
    // App is given the window and the store, so it is declared after both and destroyed before
    // them.
    App app(&root, *store, clock, dialogs());
    ASSERT_TRUE(pump_until([&] { return app.status_line().contains("9.4.1"); }));
    EXPECT_TRUE(app.status_line().endsWith(
        QString::fromUtf8("  \u2022  Update 9.4.1 available  -  Settings \u203A Updates")))
        << app.status_line().toStdString();
    EXPECT_TRUE(boxes.empty());
    // The notice has a tray to go to, however early the answer came.
    EXPECT_TRUE(app.tray());
}

TEST_F(StartupCheck, AWindowClosedBeforeItsFirstPaintStillHasItsTray) {
    auto store = store_with(false, "");
    MainWindow root;
    App app(&root, *store, clock, dialogs());
    ASSERT_FALSE(app.tray()); // it waits for the first paint
    app.on_close();
    // Closing to the tray needs the tray now, not a second later.
    EXPECT_TRUE(app.tray());
}

TEST_F(StartupCheck, RunsOnlyWhenSwitchedOnWithASource) {
    std::string version = "2.1.0\n";
    LoopbackServer server([&](const test::SeenRequest&) { return HttpReply{200, "OK", {}, version}; });
    // Off must come first: the server's request list carries over between rounds, so the expected
    // totals are 0, then 1.
    for (bool on : {false, true}) {
        auto store = store_with(on, server.url("/apps/"));
        MainWindow root;
        App app(&root, *store, clock, dialogs());
        pump_until([&] { return !server.requests().empty(); }, on ? 10000 : 1500);
        EXPECT_EQ(server.requests().size(), on ? 1u : 0u) << on;
        // Not newer, or no check at all: nothing is said.
        pump_for(200);
        EXPECT_FALSE(app.status_line().contains("Update")) << app.status_line().toStdString();
    }
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/apps/version.txt");

    // Switched on without a source: no check.
    auto store = store_with(true, "");
    MainWindow root;
    App app(&root, *store, clock, dialogs());
    pump_for(300);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(StartupCheck, AFailingSourceLeavesNoTrace) {
    LoopbackServer server([](const test::SeenRequest&) { return HttpReply{404, "Not Found", {}, ""}; });
    auto store = store_with(true, server.url("/apps"));
    MainWindow root;
    App app(&root, *store, clock, dialogs());
    // Taken before any events are pumped, so it is the text from before the check could report.
    QString before = app.status_line();
    ASSERT_TRUE(pump_until([&] { return !server.requests().empty(); }));
    pump_for(300);
    EXPECT_EQ(app.status_line(), before);
    EXPECT_TRUE(boxes.empty());
}

TEST(UpdateAsync, ReportsArriveOnTheUiThreadUnlessTheirPageIsGone) {
    QObject receiver;
    set_ui_receiver(&receiver);
    TempDir share;
    test::write_file(share / "version.txt", "7.0\nNew look\n");

    QObject page;
    std::optional<UpdateReport> got;
    bool on_ui_thread = false;
    check_for_updates_async(&page, share.path().string(), [&](const UpdateReport& r) {
        got = r;
        on_ui_thread = QThread::currentThread() == qApp->thread();
    });
    ASSERT_TRUE(pump_until([&] { return got.has_value(); }));
    EXPECT_TRUE(on_ui_thread);
    EXPECT_EQ(got->kind, UpdateReport::Kind::Available);
    EXPECT_EQ(got->remote, "7.0");
    EXPECT_EQ(got->note, "New look");

    // An install from a development run is refused, on the worker, with the page's text.
    std::optional<UpdateReport> installed;
    // The flag is forced on so that the refusal has to come from the install call itself.
    UpdateTarget dev = running_program();
    dev.can_install = true;
    install_update_async(
        &page, share.path().string(), [&](const UpdateReport& r) { installed = r; }, dev);
    ASSERT_TRUE(pump_until([&] { return installed.has_value(); }));
    EXPECT_EQ(installed->text, "Update failed: Updates only apply to the packaged .exe.");

    // The page was rebuilt meanwhile: the report is dropped.
    bool called = false;
    auto* gone = new QObject;
    LoopbackServer slow([](const test::SeenRequest&) {
        // The delay keeps the answer back until after the page is deleted below.
        QThread::msleep(300);
        return HttpReply{200, "OK", {}, "9.0\n"};
    });
    check_for_updates_async(gone, slow.url("/apps"), [&](const UpdateReport&) { called = true; });
    delete gone;
    pump_until([&] { return !slow.requests().empty(); }, 5000);
    // Outlasts the server's 300 ms delay, so a report that was not dropped would have arrived by
    // now.
    pump_for(800);
    EXPECT_FALSE(called);
    // The receiver is a local about to be destroyed, so its registration is cleared first.
    set_ui_receiver(nullptr);
}

} // namespace
} // namespace tw
