// Store save (with the flush to disk) and load: 10,000 alarms + 1,000 notes.
#include "fixture_store.h"
#include "model/store.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

fs::path bench_file() {
    // The static makes this setup run once per process, on the first call, so both benchmarks
    // share one file.
    static fs::path dir = [] {
        auto d = fs::temp_directory_path() / "tockwell-bench-store";
        fs::create_directories(d);
        // The anchors' document when given, so that both sides read the same bytes.
        if (const char* anchor = std::getenv("TOCKWELL_BENCH_STORE")) {
            fs::copy_file(anchor, d / "data.json", fs::copy_options::overwrite_existing);
        } else {
            tw::Store s(d / "data.json");
            // Both lists are replaced whole, so records left in data.json by an earlier run don't
            // add to the count.
            s.alarms() = tw::bench::make_alarms(10000, tw::make_dt(2026, 3, 1, 8));
            s.notes() = tw::bench::make_notes(1000);
            s.save();
        }
        return d;
    }();
    return dir / "data.json";
}

void BM_StoreSave(benchmark::State& state) {
    // Opening the store here, before the loop, keeps the fixture's creation and the first load out
    // of the timing.
    tw::Store store(bench_file());
    for (auto _ : state)
        benchmark::DoNotOptimize(store.save());
    state.counters["bytes"] = static_cast<double>(fs::file_size(bench_file()));
}
BENCHMARK(BM_StoreSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_StoreLoad(benchmark::State& state) {
    auto file = bench_file();
    for (auto _ : state) {
        // A new Store on each pass forces the file to be read again. Its destruction is timed too.
        tw::Store store(file);
        benchmark::DoNotOptimize(store.alarms().size());
    }
}
BENCHMARK(BM_StoreLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
