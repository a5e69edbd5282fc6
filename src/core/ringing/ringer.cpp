#include "ringing/ringer.h"

#include "model/settings.h"
#include "model/store.h"
#include "platform/platform.h"
#include "ringing/sounds.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace tw {

Ringer RINGER;

// The stop event of one start: set by stop, waited on by that start's loop.
struct Ringer::StopEvent {
    std::mutex m;
    std::condition_variable cv;
    bool set = false;

    void fire() {
        {
            std::lock_guard lock(m);
            set = true;
        }
        cv.notify_all();
    }
    bool is_set() {
        std::lock_guard lock(m);
        return set;
    }
    // True when the event was set before the time ran out.
    bool wait_for(std::chrono::milliseconds d) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, d, [this] { return set; });
    }
};

SoundOutput platform_sound_output() {
    return {
        [] { return platform::sound_available(); },
        [](const std::filesystem::path& p) { platform::sound_loop(p); },
        [](const std::filesystem::path& p) { platform::sound_once(p); },
        [] { platform::sound_stop(); },
        [](void* window, int steps) { force_max_volume(window, steps); },
        [](std::string wav) { platform::sound_loop_wav(std::move(wav)); },
        [] { platform::restore_volume(); },
    };
}

void force_max_volume(void* window, int steps) {
    try {
        platform::push_volume_up(window, steps);
    } catch (...) {
    }
}

Ringer::Ringer(SoundOutput out) : out_(std::move(out)) {}

Ringer::~Ringer() {
    if (busy_)
        stop();
    else if (stop_)
        stop_->fire();
    // The loop holds its own copies of what it uses; waiting (briefly) only keeps
    // a test's output hooks from being called after the test has ended.
    if (last_loop_done_.valid())
        last_loop_done_.wait_for(std::chrono::seconds(2));
}

std::optional<std::filesystem::path> Ringer::sound_path(const std::string& name) const {
    return tw::sound_path(sound_dir_, name);
}

void Ringer::start(const std::string& sound, bool force_volume) {
    ++*starts_;
    silence();
    busy_ = true;
    sound_ = sound;
    stop_ = std::make_shared<StopEvent>();
    auto path = sound_path(sound);
    if (out_.available && out_.available()) {
        try {
            if (path && out_.loop) {
                out_.loop(*path);
            } else if (!path && out_.loop_wav) {
                // The sounds folder cannot take the file (full, read-only): an alarm
                // is never silent for that, it plays from memory.
                const SoundGen* gen = find_sound_gen(sound);
                if (!gen)
                    gen = find_sound_gen("Siren");
                out_.loop_wav(wav_bytes(gen->gen(44100)));
            }
        } catch (...) {
        }
    }
    if (force_volume)
        start_volume_loop();
}

// A detached thread: it never keeps the process alive, and stop never waits for
// it. Stop must not wait: on Windows the loop may be inside SendMessageW to the
// popup, which only returns once the UI thread (the one stopping) handles it.
// Each loop first waits for the one before it, which stop has already told to
// end, so two loops never push at the same time.
void Ringer::start_volume_loop() {
    std::promise<void> done;
    auto finished = done.get_future().share();
    try {
        std::thread([ev = stop_, push = out_.push_volume, restore = out_.restore_volume, loops = loops_,
                     period = period_, starts = starts_, mine = starts_->load(), before = last_loop_done_,
                     done = std::move(done)]() mutable {
            if (before.valid())
                before.wait();
            if (!ev->is_set()) {
                ++*loops;
                auto force = [&](int steps) {
                    try {
                        if (push)
                            push(nullptr, steps);
                    } catch (...) {
                    }
                };
                force(52);
                while (!ev->wait_for(period))
                    force(20);
                --*loops;
                if (restore && starts->load() == mine) {
                    try {
                        restore();
                    } catch (...) {
                    }
                }
            }
            done.set_value();
        }).detach();
        last_loop_done_ = finished;
    } catch (const std::system_error&) {
        // No thread to be had: the alarm still rings, without the volume push.
    }
}

void Ringer::stop() {
    silence();
}

void Ringer::silence() {
    if (stop_)
        stop_->fire();
    busy_ = false;
    preview_ = 0;
    if (out_.stop) {
        try {
            out_.stop();
        } catch (...) {
        }
    }
}

unsigned long Ringer::preview(const std::string& sound) {
    if (alarm_ringing())
        return 0;
    start(sound, false);
    if (++last_preview_ == 0)
        ++last_preview_;
    preview_ = last_preview_;
    return preview_;
}

void Ringer::end_preview(unsigned long token) {
    if (token != 0 && busy_ && preview_ == token)
        stop();
}

void Ringer::click() {
    if (busy_ || !out_.available || !out_.available() || !out_.once)
        return;
    if (store_ && !setting_flag(store_->settings(), "click_sound"))
        return;
    auto path = sound_path("_click");
    if (!path)
        return;
    try {
        out_.once(*path);
    } catch (...) {
    }
}

void click_sound() {
    RINGER.click();
}

} // namespace tw
