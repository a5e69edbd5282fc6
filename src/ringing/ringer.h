// Loops an alarm sound and keeps the volume up while an alarm rings.
#pragma once

#include <filesystem>
#include <string>

namespace tw {

class Ringer {
public:
    void set_sound_dir(std::filesystem::path dir) { sound_dir_ = std::move(dir); }
    // Plays sound in a loop (after stopping whatever played); with force_volume
    // the system volume is pushed up at once and every 4 s until stop.
    void start(const std::string& sound, bool force_volume);
    void stop();
    bool busy() const { return busy_; }

private:
    std::filesystem::path sound_dir_;
    bool busy_ = false;
};

extern Ringer RINGER;

} // namespace tw
