#include "platform/platform.h"

#include <windows.h>
// After windows.h, which WIN32_LEAN_AND_MEAN keeps from including it.
#include <mmsystem.h>
// The default output's level and mute, to put back what the volume-up commands changed.
#include <endpointvolume.h>
#include <mmdeviceapi.h>

#include <mutex>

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

namespace {

struct SavedVolume {
    std::mutex m;
    bool saved = false;
    float level = 0;
    BOOL muted = FALSE;
};

SavedVolume& saved_volume() {
    static SavedVolume s;
    return s;
}

// Runs f on the default output's volume control; nothing when there is none.
template <class F> void with_output_volume(F f) {
    const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IMMDeviceEnumerator* devices = nullptr;
    if (SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                   __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&devices)))) {
        IMMDevice* device = nullptr;
        if (SUCCEEDED(devices->GetDefaultAudioEndpoint(eRender, eConsole, &device))) {
            IAudioEndpointVolume* volume = nullptr;
            if (SUCCEEDED(device->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_ALL, nullptr,
                                           reinterpret_cast<void**>(&volume)))) {
                f(*volume);
                volume->Release();
            }
            device->Release();
        }
        devices->Release();
    }
    if (SUCCEEDED(init))
        CoUninitialize();
}

// The state before the first push since the last restore.
void remember_volume() {
    SavedVolume& s = saved_volume();
    std::lock_guard lock(s.m);
    if (s.saved)
        return;
    with_output_volume([&](IAudioEndpointVolume& v) {
        if (SUCCEEDED(v.GetMasterVolumeLevelScalar(&s.level)) && SUCCEEDED(v.GetMute(&s.muted)))
            s.saved = true;
    });
}

} // namespace

void restore_volume() {
    SavedVolume& s = saved_volume();
    std::lock_guard lock(s.m);
    if (!s.saved)
        return;
    s.saved = false;
    with_output_volume([&](IAudioEndpointVolume& v) {
        v.SetMasterVolumeLevelScalar(s.level, nullptr);
        v.SetMute(s.muted, nullptr);
    });
}

void push_volume_up(void* window, int steps) {
    remember_volume();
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

} // namespace tw::platform
