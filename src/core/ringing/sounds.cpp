/*
 * Synthesises the program's sounds as lists of doubles and turns them into WAV files on demand.
 * sound_path picks a generator from the table by name, runs it only when the file does not exist
 * yet, and hands the samples to _write_wav, which encodes them through wav_bytes. Nothing is
 * cached in memory: the file on disk is the cache, so a changed generator has no effect in a
 * folder that still holds the old file.
 */
#include "ringing/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <system_error>

namespace tw {

namespace fs = std::filesystem;

namespace {

constexpr double PI = std::numbers::pi;

// Duration times rate, truncated: 44100 x 0.045 gives 1984, not 1985.
size_t count(int rate, double seconds) {
    return static_cast<size_t>(rate * seconds);
}

void put_u16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

void put_u32(std::string& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((v >> shift) & 0xff));
}

} // namespace

// The phase is f times t, not the integral of f: that is the sound's character.
Samples _gen_siren(int rate) {
    Samples out(count(rate, 1.6));
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        // The frequency swings between 720 and 1240 Hz once per 0.8 s, so the 1.6 s buffer holds
        // two whole swings.
        double f = 720 + 520 * (0.5 + 0.5 * std::sin(2 * PI * t / 0.8));
        double v = std::sin(2 * PI * f * t);
        double s = v >= 0 ? 1.0 : -1.0;
        out[i] = (0.55 * v + 0.45 * s) * 0.95;
    }
    return out;
}

Samples _gen_beeps(int rate) {
    Samples out;
    size_t tone = count(rate, 0.16);
    size_t gap = count(rate, 0.12);
    size_t tail = count(rate, 0.45);
    out.reserve(3 * (tone + gap) + tail);
    for (int beep = 0; beep < 3; ++beep) {
        for (size_t i = 0; i < tone; ++i) {
            double t = static_cast<double>(i) / rate;
            // A 10 ms rise and a 20 ms fall keep the tone from starting or ending with a crack. At
            // t = 0.005 the factor is 0.5, at t = 0.15 it is 0.01 / 0.02 = 0.5 again, and in
            // between it is held at 1.
            double e = std::min({1.0, t / 0.01, (0.16 - t) / 0.02});
            out.push_back(std::sin(2 * PI * 1100 * t) * e * 0.95);
        }
        out.insert(out.end(), gap, 0.0);
    }
    out.insert(out.end(), tail, 0.0);
    return out;
}

Samples _gen_bell(int rate) {
    Samples out(count(rate, 1.8));
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        // The weights add up to 1.1, so the bound is 1.1 x 0.95 = 1.045; wav_bytes clamps whatever
        // passes 1. After 1.8 s the decay is below 1 %, so a loop restarts from near silence.
        out[i] = (0.6 * std::sin(2 * PI * 1046 * t) + 0.3 * std::sin(2 * PI * 1568 * t) +
                  0.2 * std::sin(2 * PI * 2093 * t)) *
                 std::exp(-2.6 * t) * 0.95;
    }
    return out;
}

Samples _gen_chime(int rate) {
    Samples out;
    size_t n = count(rate, 0.5);
    out.reserve(4 * n);
    for (double f : {880.0, 1174.0, 1318.0}) {
        // t restarts at 0 for each note, which gives each its own 8 ms rise and its own decay.
        for (size_t i = 0; i < n; ++i) {
            double t = static_cast<double>(i) / rate;
            out.push_back(std::sin(2 * PI * f * t) * std::exp(-3.4 * t) * std::min(1.0, t / 0.008) * 0.9);
        }
    }
    out.insert(out.end(), n, 0.0);
    return out;
}

Samples _gen_click(int rate) {
    Samples out(count(rate, 0.045));
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        out[i] = (0.6 * std::sin(2 * PI * 1750 * t) + 0.4 * std::sin(2 * PI * 2600 * t)) * std::exp(-90 * t) *
                 0.55;
    }
    return out;
}

const SoundGen* find_sound_gen(std::string_view name) {
    for (const auto& g : SOUND_GEN)
        if (g.name == name)
            return &g;
    return nullptr;
}

std::string wav_bytes(const Samples& samples, int rate) {
    auto data_len = static_cast<uint32_t>(samples.size() * 2);
    auto r = static_cast<uint32_t>(rate);
    std::string out;
    out.reserve(44 + data_len);
    out += "RIFF";
    // The RIFF size leaves out its own 8 leading bytes, hence 44 - 8 = 36 plus the data.
    put_u32(out, 36 + data_len);
    out += "WAVEfmt ";
    put_u32(out, 16);
    put_u16(out, 1); // PCM
    put_u16(out, 1); // mono
    put_u32(out, r);
    put_u32(out, r * 2); // bytes per second
    put_u16(out, 2);     // block align
    put_u16(out, 16);    // bits per sample
    out += "data";
    put_u32(out, data_len);
    for (double s : samples) {
        // Clamping comes before the cast, because converting a double outside the range of int16_t
        // is undefined. Full scale becomes 32000, a little under the limit of 32767.
        auto v = static_cast<int16_t>(std::clamp(s, -1.0, 1.0) * 32000);
        put_u16(out, static_cast<uint16_t>(v));
    }
    return out;
}

bool _write_wav(const fs::path& path, const Samples& samples, int rate) {
    std::string bytes = wav_bytes(samples, rate);
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        f.close();
        // Tested after close, since buffered bytes may fail only when flushed. A file that could
        // not be opened ends here too, as the stream is then already in its failed state.
        if (!f) {
            std::error_code ec;
            fs::remove(tmp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

std::optional<fs::path> sound_path(const fs::path& sound_dir, std::string_view name) {
    // Without this test an empty folder would give a relative path, and the file would land in the
    // working directory.
    if (sound_dir.empty())
        return std::nullopt;
    const SoundGen* g = find_sound_gen(name);
    // The result is used without a null check, so "Siren" must stay in SOUND_GEN.
    if (!g)
        g = find_sound_gen("Siren");
    // Named after the generator found, not the name asked for: "Bell" gives bell.wav, and all
    // unknown names share siren.wav.
    std::string file(g->name);
    std::transform(file.begin(), file.end(), file.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    fs::path p = sound_dir / (file + ".wav");
    std::error_code ec;
    if (fs::exists(p, ec))
        return p;
    try {
        if (!_write_wav(p, g->gen(44100)))
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return p;
}

} // namespace tw
