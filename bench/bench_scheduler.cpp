// The two one-second loops over 10,000 alarms.
#include "app/next_alarm.h"
#include "app/scheduler.h"
#include "fixture_store.h"

#include <benchmark/benchmark.h>

namespace {

// Both sets are empty, so due_ids tests every record with is_due on each pass. The alarms start
// five minutes after base, at 08:05.
void BM_SchedulerTick(benchmark::State& state) {
    auto base = tw::make_dt(2026, 3, 1, 8);
    tw::Json alarms = tw::bench::make_alarms(10000, base);
    std::set<std::string> ringing, none;
    for (auto _ : state)
        benchmark::DoNotOptimize(tw::due_ids(alarms, base, ringing, none));
}
BENCHMARK(BM_SchedulerTick)->Unit(benchmark::kMicrosecond);

// What a tick costs while nothing changed: the index answers from its cache.
void BM_SchedulerTickIndexed(benchmark::State& state) {
    auto base = tw::make_dt(2026, 3, 1, 8);
    tw::Json alarms = tw::bench::make_alarms(10000, base);
    tw::ScheduleIndex index;
    std::set<std::string> ringing;
    for (auto _ : state) {
        // The revision stays at 1, so sync returns at once after the first pass and the loop times
        // the lookups in lists already sorted.
        index.sync(alarms, 1);
        benchmark::DoNotOptimize(index.due(base, ringing));
        benchmark::DoNotOptimize(index.next_after(base));
    }
}
BENCHMARK(BM_SchedulerTickIndexed)->Unit(benchmark::kMicrosecond);

// The first tick after a change: the index is rebuilt.
void BM_ScheduleIndexRebuild(benchmark::State& state) {
    auto base = tw::make_dt(2026, 3, 1, 8);
    tw::Json alarms = tw::bench::make_alarms(10000, base);
    tw::ScheduleIndex index;
    uint64_t revision = 0;
    for (auto _ : state) {
        // Counting up first gives 1, 2, 3 and so on. A repeated revision would make sync return
        // early, and nothing would be rebuilt.
        index.sync(alarms, ++revision);
        benchmark::DoNotOptimize(index.due(base, {}));
    }
}
BENCHMARK(BM_ScheduleIndexRebuild)->Unit(benchmark::kMicrosecond);

// The next-alarm line is worked out from the whole list, without the index, so the result can be
// set beside the indexed tick.
void BM_ClockTick(benchmark::State& state) {
    auto base = tw::make_dt(2026, 3, 1, 8);
    tw::Json alarms = tw::bench::make_alarms(10000, base);
    for (auto _ : state)
        benchmark::DoNotOptimize(tw::next_alarm_line(alarms, base));
}
BENCHMARK(BM_ClockTick)->Unit(benchmark::kMicrosecond);

} // namespace
