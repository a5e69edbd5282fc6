// The one ringer of the process: loops an alarm sound and, on a worker thread,
// keeps pushing the system volume up while an alarm rings. Also the interface
// click and the sound previews of the editor and the Settings page.
#pragma once

#include "model/records.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace tw {

class Store;

// Where the ringer's sound and volume commands go; the platform's by default,
// replaced in tests.
struct SoundOutput {
    std::function<bool()> available;
    std::function<void(const std::filesystem::path&)> loop;
    std::function<void(const std::filesystem::path&)> once;
    std::function<void()> stop;
    // Called on the volume loop's worker thread.
    std::function<void(void* window, int steps)> push_volume;
    // Loops the bytes of a WAV file: the sound when its file cannot be written.
    std::function<void(std::string wav)> loop_wav;
    // Puts back the volume the pushes changed; on the volume loop's thread, after
    // its last push, once the ringing has ended (not when a new sound replaced it).
    std::function<void()> restore_volume;
};
SoundOutput platform_sound_output();

// Pushes the system volume up: steps volume-up commands to window (else the
// foreground, else the desktop window) on Windows; elsewhere the default output
// is unmuted and raised to 100 %. Failures end the call silently.
void force_max_volume(void* window = nullptr, int steps = 52);

class Ringer {
public:
    explicit Ringer(SoundOutput out = platform_sound_output());
    ~Ringer();
    Ringer(const Ringer&) = delete;
    Ringer& operator=(const Ringer&) = delete;

    void set_sound_dir(std::filesystem::path dir) { sound_dir_ = std::move(dir); }
    const std::filesystem::path& sound_dir() const { return sound_dir_; }
    // The store whose setting click_sound the click reads; none: clicks are on.
    void set_store(Store* store) { store_ = store; }
    // The volume loop's wait between pushes (4 s; shorter in tests).
    void set_volume_period(std::chrono::milliseconds period) { period_ = period; }

    // The WAV file of a sound in the sounds folder, made on first use.
    std::optional<std::filesystem::path> sound_path(const std::string& name) const;

    // Rings: stops whatever played, loops sound, and with force_volume starts the
    // volume loop (52 steps at once, 20 every period until stop).
    void start(const std::string& sound = "Siren", bool force_volume = true);
    // Back to idle: the sound stops and the volume loop ends within its wait,
    // then puts the volume back as it found it.
    void stop();
    bool busy() const { return busy_; }
    // The sound name of the last start while busy; for tests and diagnostics.
    const std::string& sound() const { return sound_; }
    // True while an alarm rings (busy, and not with a preview).
    bool alarm_ringing() const { return busy_ && preview_ == 0; }

    // A sound preview, played without forcing the volume. Refused (0) while an
    // alarm rings; otherwise a token for end_preview.
    unsigned long preview(const std::string& sound);
    // Ends the preview only if it is still what plays: an alarm that started in
    // the meantime, or a newer preview, goes on.
    void end_preview(unsigned long token);

    // The interface click: silent while busy, without sound playback, or when
    // the setting click_sound is false.
    void click();

    // Volume loops pushing right now (at most one); for tests and diagnostics.
    int volume_loops() const { return loops_->load(); }

private:
    struct StopEvent;
    void start_volume_loop();
    void silence();

    SoundOutput out_;
    std::filesystem::path sound_dir_;
    Store* store_ = nullptr;
    std::chrono::milliseconds period_{4000};
    bool busy_ = false;
    std::string sound_;
    unsigned long preview_ = 0;      // token of the preview playing, 0 otherwise
    unsigned long last_preview_ = 0; // last token handed out
    std::shared_ptr<StopEvent> stop_;
    std::shared_future<void> last_loop_done_;
    std::shared_ptr<std::atomic<int>> loops_ = std::make_shared<std::atomic<int>>(0);
    // Counts starts: a loop whose start is still the last one restores the volume.
    std::shared_ptr<std::atomic<unsigned long>> starts_ = std::make_shared<std::atomic<unsigned long>>(0);
};

extern Ringer RINGER;

// The click of a pressed control (glass button, icon button, switch, chip).
void click_sound();

} // namespace tw
