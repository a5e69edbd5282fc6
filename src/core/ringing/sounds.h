// The program's alarm sounds and its click, synthesised on first use and kept as
// WAV files in the data folder's "sounds" folder.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

using Samples = std::vector<double>;

Samples _gen_siren(int rate = 44100);
Samples _gen_beeps(int rate = 44100);
Samples _gen_bell(int rate = 44100);
Samples _gen_chime(int rate = 44100);
Samples _gen_click(int rate = 44100);

struct SoundGen {
    std::string_view name;
    Samples (*gen)(int rate);
};

// Every sound the program can make; "_click" is internal, never offered.
inline constexpr std::array<SoundGen, 5> SOUND_GEN{{
    {"Siren", _gen_siren},
    {"Beeps", _gen_beeps},
    {"Bell", _gen_bell},
    {"Chime", _gen_chime},
    {"_click", _gen_click},
}};

// The sounds a user can choose, in the order they are offered.
inline constexpr std::array<std::string_view, 4> ALARM_SOUNDS{"Siren", "Beeps", "Bell", "Chime"};

// The generator of name (case-sensitive), or nothing.
const SoundGen* find_sound_gen(std::string_view name);

// The bytes of a mono 16-bit PCM WAV file: the 44-byte header, then each sample
// clamped to -1..+1, times 32000, truncated toward zero, little-endian.
std::string wav_bytes(const Samples& samples, int rate = 44100);

// Writes wav_bytes to path through "path.tmp" renamed over it, so a failed write
// never leaves a damaged file that later calls would take as made. False on failure.
bool _write_wav(const std::filesystem::path& path, const Samples& samples, int rate = 44100);

// The WAV file of a sound in sound_dir, generated and written the first time it is
// needed; an existing file is used as it is. An unknown name (or a known one in
// other letter case) means "Siren". Nothing when the file cannot be made.
std::optional<std::filesystem::path> sound_path(const std::filesystem::path& sound_dir,
                                                std::string_view name);

} // namespace tw
