#include "platform/platform.h"

#include <windows.h>
// After windows.h, which WIN32_LEAN_AND_MEAN keeps from including it.
#include <mmsystem.h>

namespace tw::platform {

bool sound_available() {
    return true;
}

void sound_loop(const std::filesystem::path& wav) {
    PlaySoundW(wav.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_LOOP);
}

// SND_MEMORY plays from the buffer while it loops: it is kept until the next sound
// replaces it, and the one playing is stopped before that.
void sound_loop_wav(std::string wav) {
    static std::string playing;
    PlaySoundW(nullptr, nullptr, SND_PURGE);
    playing = std::move(wav);
    PlaySoundW(reinterpret_cast<LPCWSTR>(playing.data()), nullptr, SND_MEMORY | SND_ASYNC | SND_LOOP);
}

// SND_NOWAIT: a click never waits for the sound driver.
void sound_once(const std::filesystem::path& wav) {
    PlaySoundW(wav.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT | SND_NOWAIT);
}

void sound_stop() {
    PlaySoundW(nullptr, nullptr, SND_PURGE);
}

void push_volume_up(void* window, int steps) {
    HWND target = static_cast<HWND>(window);
    if (!target)
        target = GetForegroundWindow();
    if (!target)
        target = GetDesktopWindow();
    if (!target)
        return;
    // The command in the high word; device and key bits zero.
    const LPARAM volume_up = static_cast<LPARAM>(APPCOMMAND_VOLUME_UP) << 16;
    for (int i = 0; i < steps; ++i)
        SendMessageW(target, WM_APPCOMMAND, reinterpret_cast<WPARAM>(target), volume_up);
}

// The volume-up commands leave no state to read back here.
void restore_volume() {}

} // namespace tw::platform
