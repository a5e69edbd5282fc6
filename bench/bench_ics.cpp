// iCalendar reader: read, decode and expand a 60-day window of a large feed.
// TOCKWELL_BENCH_ICS names the feed (the anchors' gen_ics.py output, window
// 2025-03-01T00:00Z + 60 days); bench/run_ical.sh runs it beside the anchors.
#include "feed/gcal.h"
#include "feed/ics.h"
#include "model/text.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

using namespace std::chrono;

std::string read_all(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(std::string("cannot read ") + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const char* feed_path() {
    const char* p = std::getenv("TOCKWELL_BENCH_ICS");
    if (!p)
        throw std::runtime_error("set TOCKWELL_BENCH_ICS to a feed (bench/run_ical.sh does)");
    return p;
}

const std::string& feed() {
    static const std::string text = read_all(feed_path());
    return text;
}

// Now such that the window (now - 2 min) starts at 2025-03-01T00:00:00Z.
tw::LocalDateTime window_now() {
    return tw::local_from_utc(sys_days{2025y / March / 1} + minutes{2});
}

void BM_IcsUnfold(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(tw::_ics_unfold(feed()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * feed().size()));
}
BENCHMARK(BM_IcsUnfold)->Unit(benchmark::kMillisecond);

void BM_IcsParseExpand60d(benchmark::State& state) {
    size_t n = 0;
    for (auto _ : state) {
        auto occ = tw::parse_ics(feed(), 60, window_now());
        n = occ.size();
        benchmark::DoNotOptimize(occ);
    }
    state.counters["occurrences"] = static_cast<double>(n);
}
BENCHMARK(BM_IcsParseExpand60d)->Unit(benchmark::kMillisecond);

// What a fetch does after the network: file bytes to occurrences.
void BM_IcsTotal(benchmark::State& state) {
    for (auto _ : state) {
        std::string text = tw::utf8_lossy(read_all(feed_path()));
        benchmark::DoNotOptimize(tw::parse_ics(text, 60, window_now()));
    }
}
BENCHMARK(BM_IcsTotal)->Unit(benchmark::kMillisecond);

// Hostile feeds of growing size: events that begin in year 1 with long rules, many
// excluded dates and nesting, few of them in the window. The time per byte should
// stay flat.
std::string hostile(size_t bytes) {
    std::string out = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; out.size() < bytes; ++i) {
        out += "BEGIN:VEVENT\r\nUID:h" + std::to_string(i) + "\r\nDTSTART:00010101T100000\r\n";
        switch (i % 4) {
        case 0:
            out += "RRULE:FREQ=MONTHLY;BYDAY=5MO,-5FR;COUNT=999999999\r\n";
            break;
        case 1:
            out += "RRULE:FREQ=YEARLY;INTERVAL=3;COUNT=999999999\r\nDTSTART:00040229T100000\r\n";
            break;
        case 2:
            out += "RRULE:FREQ=DAILY;BYDAY=MO,TU;INTERVAL=5;COUNT=999999999;UNTIL=20250228T235959Z\r\n"
                   "EXDATE:20250301T100000,"
                   "20250302T100000,20250303T100000\r\nBEGIN:VALARM\r\nBEGIN:X\r\nEND:X\r\nEND:VALARM\r\n";
            break;
        default:
            out += "RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR,SA,SU;INTERVAL=999999999999\r\n";
        }
        out += "END:VEVENT\r\n";
    }
    return out;
}

void BM_IcsHostile(benchmark::State& state) {
    std::string text = hostile(static_cast<size_t>(state.range(0)) << 20);
    size_t n = 0;
    for (auto _ : state) {
        auto occ = tw::parse_ics(text, 60, window_now());
        n = occ.size();
        benchmark::DoNotOptimize(occ);
    }
    state.counters["occurrences"] = static_cast<double>(n);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_IcsHostile)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace
