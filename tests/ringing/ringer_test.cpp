#include "model/store.h"
#include "ringing/ringer.h"
#include "ringing/sounds.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tw {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempDir;

// Records what the ringer asks of the platform.
struct FakeOutput {
    struct Push {
        std::thread::id thread;
        int steps;
    };
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> calls; // "loop siren.wav", "once _click.wav", "stop"
    std::vector<Push> pushes;
    std::vector<std::string> wavs; // what loop memory played
    std::vector<Push> restores;    // steps: how many pushes came before it
    std::atomic<bool> available = true;
    std::atomic<bool> throwing = false;

    SoundOutput output() {
        return {
            [this] { return available.load(); },
            [this](const fs::path& p) { record("loop " + p.filename().string()); },
            [this](const fs::path& p) { record("once " + p.filename().string()); },
            [this] { record("stop"); },
            [this](void*, int steps) {
                {
                    std::lock_guard lock(m);
                    pushes.push_back({std::this_thread::get_id(), steps});
                }
                cv.notify_all();
                if (throwing)
                    throw std::runtime_error("no volume today");
            },
            [this](std::string wav) {
                {
                    std::lock_guard lock(m);
                    wavs.push_back(wav);
                }
                record("loop memory");
            },
            [this] {
                std::lock_guard lock(m);
                restores.push_back({std::this_thread::get_id(), static_cast<int>(pushes.size())});
            },
        };
    }
    void record(std::string call) {
        std::lock_guard lock(m);
        calls.push_back(std::move(call));
        if (throwing)
            throw std::runtime_error("no sound today");
    }
    std::vector<std::string> take_calls() {
        std::lock_guard lock(m);
        return std::exchange(calls, {});
    }
    std::vector<Push> pushes_now() {
        std::lock_guard lock(m);
        return pushes;
    }
    // Generous: waits for something that should happen within a few periods.
    bool wait_pushes(size_t n) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, 10s, [&] { return pushes.size() >= n; });
    }
};

// Polls every 2 ms for states that no condition variable announces, such as the loop count, and
// returns false once the limit has passed.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

class RingerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ringer.set_sound_dir(dir.path());
        // A short period lets a test see several pushes within a fraction of a second.
        ringer.set_volume_period(20ms);
    }
    // Members are destroyed in reverse order: the ringer goes first, then the fake its functions
    // point into, then the folder with its sound files.
    TempDir dir;
    FakeOutput fake;
    Ringer ringer{fake.output()};
};

TEST_F(RingerTest, StartLoopsTheSoundAndPushesTheVolumeUntilStop) {
    ringer.start("Bell", true);
    EXPECT_TRUE(ringer.busy());
    EXPECT_TRUE(ringer.alarm_ringing());
    // A start first stops whatever was playing, even when nothing was.
    EXPECT_EQ(fake.take_calls(), (std::vector<std::string>{"stop", "loop bell.wav"}));
    EXPECT_TRUE(fs::exists(dir / "bell.wav"));
    ASSERT_TRUE(fake.wait_pushes(4));
    auto pushes = fake.pushes_now();
    // The opening push of 52 steps raises the volume at once; the pushes of 20 that follow, one
    // per period, keep it up.
    EXPECT_EQ(pushes[0].steps, 52);
    for (size_t i = 1; i < pushes.size(); ++i)
        EXPECT_EQ(pushes[i].steps, 20);
    EXPECT_NE(pushes[0].thread, std::this_thread::get_id());

    ringer.stop();
    EXPECT_FALSE(ringer.busy());
    EXPECT_EQ(fake.take_calls(), (std::vector<std::string>{"stop"}));
    // The thread may still be finishing when stop() returns. Counting before it has ended could
    // miss a last push and make the next comparison fail.
    ASSERT_TRUE(wait_until([&] { return ringer.volume_loops() == 0; }));
    size_t after_stop = fake.pushes_now().size();
    std::this_thread::sleep_for(100ms); // five periods
    EXPECT_EQ(fake.pushes_now().size(), after_stop);
}

TEST_F(RingerTest, WithoutForcingNoVolumeCommandIsSent) {
    ringer.start("Chime", false);
    EXPECT_EQ(fake.take_calls(), (std::vector<std::string>{"stop", "loop chime.wav"}));
    // An absence cannot be waited for, so five periods pass in which a loop started by mistake
    // would have shown itself.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(ringer.volume_loops(), 0);
    EXPECT_TRUE(fake.pushes_now().empty());
}

TEST_F(RingerTest, StopEndsTheLoopWithinItsCurrentWait) {
    // Must come before start(), so that the loop's first wait is already the long one.
    ringer.set_volume_period(std::chrono::hours(1));
    ringer.start("Siren", true);
    ASSERT_TRUE(fake.wait_pushes(1));
    ringer.stop();
    // Without the event the loop would sleep for an hour.
    EXPECT_TRUE(wait_until([&] { return ringer.volume_loops() == 0; }));
    // The woken loop leaves at once, without one more push on its way out.
    EXPECT_EQ(fake.pushes_now().size(), 1u);
}

TEST_F(RingerTest, StartWhileRingingSwapsTheSoundAndKeepsOneVolumeLoop) {
    ringer.start("Siren", true);
    ASSERT_TRUE(fake.wait_pushes(3));
    ringer.start("Beeps", true);
    EXPECT_EQ(fake.take_calls(),
              (std::vector<std::string>{"stop", "loop siren.wav", "stop", "loop beeps.wav"}));
    // Sample the number of loops while the new one runs for a while.
    size_t before = fake.pushes_now().size();
    int most = 0;
    ASSERT_TRUE(wait_until([&] {
        // Keeps the highest count seen during ten more pushes, so even a brief overlap with the
        // old loop can be caught, not just the final state.
        most = std::max(most, ringer.volume_loops());
        return fake.pushes_now().size() >= before + 10;
    }));
    EXPECT_EQ(most, 1);
    // Exactly two loops ever started (two 52-step pushes), and after the new
    // loop's first push every push comes from that one thread.
    auto pushes = fake.pushes_now();
    size_t starts = 0, second = 0;
    for (size_t i = 0; i < pushes.size(); ++i) {
        if (pushes[i].steps == 52) {
            ++starts;
            // Ends up as the index of the last opening push. With steps 52, 20, 20, 52, 20 it is
            // 3, and the pushes from there on must share one thread.
            second = i;
        }
    }
    EXPECT_EQ(starts, 2u);
    std::set<std::thread::id> threads;
    for (size_t i = second; i < pushes.size(); ++i)
        threads.insert(pushes[i].thread);
    EXPECT_EQ(threads.size(), 1u);
}

TEST_F(RingerTest, ManyQuickRestartsLeaveOneLoop) {
    // Each start replaces a loop that may hardly have begun, the hardest case for ending the old
    // one.
    for (int i = 0; i < 50; ++i)
        ringer.start(i % 2 ? "Bell" : "Siren", true);
    size_t before = fake.pushes_now().size();
    int most = 0;
    ASSERT_TRUE(wait_until([&] {
        most = std::max(most, ringer.volume_loops());
        return fake.pushes_now().size() >= before + 5;
    }));
    EXPECT_EQ(most, 1);
    ringer.stop();
    EXPECT_TRUE(wait_until([&] { return ringer.volume_loops() == 0; }));
}

TEST_F(RingerTest, UnknownSoundsRingTheSiren) {
    // Names must match exactly, so "bell" is as unknown as "Trumpet".
    ringer.start("bell", false);
    ringer.start("Trumpet", false);
    EXPECT_EQ(fake.take_calls(),
              (std::vector<std::string>{"stop", "loop siren.wav", "stop", "loop siren.wav"}));
}

// A sounds folder that cannot take the file (gone, full, read-only): the sound
// plays from memory, with the volume loop, and the next start tries the file again.
TEST_F(RingerTest, ASoundThatCannotBeWrittenPlaysFromMemory) {
    test::write_file(dir / "not-a-folder", "x");
    ringer.set_sound_dir(dir / "not-a-folder" / "sounds");
    for (auto [name, gen] : {std::pair{"Bell", &_gen_bell}, {"Trumpet", &_gen_siren}}) {
        SCOPED_TRACE(name);
        ringer.start(name, true);
        EXPECT_TRUE(ringer.busy());
        EXPECT_EQ(fake.take_calls(), (std::vector<std::string>{"stop", "loop memory"}));
        ASSERT_FALSE(fake.wavs.empty());
        EXPECT_EQ(fake.wavs.back(), wav_bytes(gen(44100)));
    }
    EXPECT_TRUE(fake.wait_pushes(2));
    ringer.set_sound_dir(dir.path());
    ringer.start("Bell", false);
    EXPECT_EQ(fake.take_calls(), (std::vector<std::string>{"stop", "loop bell.wav"}));
}

// The volume goes back once the ringing is over: after the last push, not while a
// new start replaces the sound, and never when nothing forced it.
TEST_F(RingerTest, TheVolumeIsPutBackWhenTheRingingEnds) {
    ringer.set_volume_period(5ms);
    auto restores = [&] {
        std::lock_guard lock(fake.m);
        return fake.restores;
    };
    ringer.start("Siren", true);
    ASSERT_TRUE(fake.wait_pushes(3));
    ringer.start("Bell", true); // another popup's sound
    ASSERT_TRUE(fake.wait_pushes(6));
    EXPECT_TRUE(restores().empty()) << "put back while still ringing";
    ringer.stop();
    ASSERT_TRUE(wait_until([&] { return !restores().empty(); }));
    std::this_thread::sleep_for(30ms); // a few periods: nothing more may come
    ASSERT_EQ(restores().size(), 1u);
    EXPECT_EQ(static_cast<size_t>(restores()[0].steps), fake.pushes_now().size())
        << "a push after the restore";
    EXPECT_NE(restores()[0].thread, std::this_thread::get_id());

    ringer.start("Siren", false);
    ringer.stop();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(restores().size(), 1u) << "nothing forced, nothing to put back";
}

TEST_F(RingerTest, FailingPlatformCallsAreIgnored) {
    // From here on each playback call and each push throws, including the stop made inside
    // start().
    fake.throwing = true;
    ringer.start("Siren", true);
    EXPECT_TRUE(fake.wait_pushes(3)); // the loop survives throwing pushes
    ringer.click();
    ringer.stop();
    EXPECT_FALSE(ringer.busy());
    EXPECT_TRUE(wait_until([&] { return ringer.volume_loops() == 0; }));
}

TEST_F(RingerTest, WithoutPlaybackTheAlarmStillPushesTheVolume) {
    fake.available = false;
    ringer.start("Siren", true);
    EXPECT_EQ(fake.take_calls(), (std::vector<std::string>{"stop"}));
    EXPECT_TRUE(fake.wait_pushes(1));
    ringer.stop();
    ringer.click();
    // The single stop comes from ringer.stop(); the click adds nothing when playback is
    // unavailable.
    EXPECT_EQ(fake.take_calls(), (std::vector<std::string>{"stop"}));
}

// Previews never silence an alarm: refused while one rings, and their delayed
// end stops only the preview it belongs to.
TEST_F(RingerTest, PreviewsNeverSilenceAnAlarm) {
    // Idle: the preview plays without volume commands and its end stops it.
    auto t1 = ringer.preview("Chime");
    // Token 0 is kept for a refused preview, so a real one must differ from it.
    EXPECT_NE(t1, 0u);
    EXPECT_TRUE(ringer.busy());
    EXPECT_FALSE(ringer.alarm_ringing());
    EXPECT_EQ(fake.take_calls(), (std::vector<std::string>{"stop", "loop chime.wav"}));
    ringer.end_preview(t1);
    EXPECT_FALSE(ringer.busy());
    EXPECT_EQ(fake.take_calls(), (std::vector<std::string>{"stop"}));

    // An alarm that starts during a preview survives the preview's end.
    auto t2 = ringer.preview("Bell");
    ringer.start("Siren", true);
    fake.take_calls();
    // The token belongs to a preview that the alarm has replaced, so ending it must send nothing
    // to the platform.
    ringer.end_preview(t2);
    EXPECT_TRUE(ringer.alarm_ringing());
    EXPECT_TRUE(fake.take_calls().empty());

    // While the alarm rings, a preview is refused and changes nothing.
    EXPECT_EQ(ringer.preview("Beeps"), 0u);
    EXPECT_TRUE(fake.take_calls().empty());
    EXPECT_TRUE(ringer.alarm_ringing());
    // A caller may pass on the 0 it got from a refusal; it matches no preview and must not stop
    // the alarm.
    ringer.end_preview(0);
    EXPECT_TRUE(ringer.alarm_ringing());
    ASSERT_TRUE(fake.wait_pushes(2));
    EXPECT_EQ(ringer.volume_loops(), 1);

    // Once the popup stops the alarm, previews play again.
    ringer.stop();
    fake.take_calls();
    auto t3 = ringer.preview("Beeps");
    EXPECT_NE(t3, 0u);
    // Tokens are not reused; otherwise the late end of an old preview could stop a newer one.
    EXPECT_NE(t3, t2);
    // A newer preview replaces an older one; the older one's end leaves it playing.
    auto t4 = ringer.preview("Bell");
    ringer.end_preview(t3);
    EXPECT_TRUE(ringer.busy());
    ringer.end_preview(t4);
    EXPECT_FALSE(ringer.busy());
    // An end after the preview was already stopped, then a new alarm: no effect.
    ringer.start("Chime", false);
    // t4 was current until it ended. Its token must not match again just because something else is
    // playing now.
    ringer.end_preview(t4);
    EXPECT_TRUE(ringer.alarm_ringing());
}

TEST_F(RingerTest, ClickPlaysOnceUnlessBusyOrSwitchedOff) {
    Store store(dir / "data.json");
    ringer.set_store(&store);

    ringer.click();
    EXPECT_EQ(fake.take_calls(), (std::vector<std::string>{"once _click.wav"}));
    EXPECT_TRUE(fs::exists(dir / "_click.wav"));

    ringer.start("Siren", false);
    fake.take_calls();
    ringer.click();
    EXPECT_TRUE(fake.take_calls().empty()) << "a click would replace the alarm on Windows";
    ringer.stop();
    // A preview blocks the click just as an alarm does.
    auto token = ringer.preview("Bell");
    fake.take_calls();
    ringer.click();
    EXPECT_TRUE(fake.take_calls().empty());
    ringer.end_preview(token);
    fake.take_calls();

    struct Case {
        const char* label;
        Json value; // null: the key is missing
        bool heard;
    };
    // Only a stored false silences the click. A missing key or a value of the wrong type counts as
    // on.
    const Case cases[] = {{"false", false, false},
                          {"true", true, true},
                          {"missing", nullptr, true},
                          {"unreadable", "no", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.value.is_null())
            store.settings().erase("click_sound");
        else
            store.settings()["click_sound"] = c.value;
        ringer.click();
        EXPECT_EQ(fake.take_calls().size(), c.heard ? 1u : 0u);
    }
}

} // namespace
} // namespace tw
