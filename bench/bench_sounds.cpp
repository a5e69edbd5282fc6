// First use of each sound: synthesis plus writing its WAV file (what the popup
// waits for the first time an alarm rings with that sound), and the parts alone.
#include "ringing/sounds.h"

#include <benchmark/benchmark.h>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

const fs::path& bench_dir() {
    static fs::path dir = [] {
        auto d = fs::temp_directory_path() / "tockwell-bench-sounds";
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

void BM_SoundFirstUse(benchmark::State& state) {
    const auto& g = tw::SOUND_GEN[static_cast<size_t>(state.range(0))];
    state.SetLabel(std::string(g.name));
    std::string file(g.name);
    for (auto& c : file)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    fs::path path = bench_dir() / (file + ".wav");
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(path);
        state.ResumeTiming();
        benchmark::DoNotOptimize(tw::sound_path(bench_dir(), g.name));
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
}
BENCHMARK(BM_SoundFirstUse)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_SoundSynthesis(benchmark::State& state) {
    const auto& g = tw::SOUND_GEN[static_cast<size_t>(state.range(0))];
    state.SetLabel(std::string(g.name));
    for (auto _ : state)
        benchmark::DoNotOptimize(g.gen(44100));
}
BENCHMARK(BM_SoundSynthesis)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// Every later use: the file exists and is taken as it is.
void BM_SoundCachedPath(benchmark::State& state) {
    tw::sound_path(bench_dir(), "Siren");
    for (auto _ : state)
        benchmark::DoNotOptimize(tw::sound_path(bench_dir(), "Siren"));
}
BENCHMARK(BM_SoundCachedPath)->Unit(benchmark::kMicrosecond);

} // namespace
