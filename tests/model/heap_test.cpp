#include "platform/platform.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Mapping {
    uintptr_t from = 0, to = 0;
    long rss_kb = 0;
    bool huge_advised = false;
};

// The anonymous mappings of this process, as /proc/self/smaps tells them.
std::vector<Mapping> mappings() {
    std::vector<Mapping> out;
    std::ifstream in("/proc/self/smaps");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (auto dash = first.find('-'); dash != std::string::npos && first.back() != ':') {
            out.push_back({std::stoull(first.substr(0, dash), nullptr, 16),
                           std::stoull(first.substr(dash + 1), nullptr, 16)});
        } else if (first == "Rss:" && !out.empty()) {
            words >> out.back().rss_kb;
        } else if (first == "VmFlags:" && !out.empty()) {
            for (std::string flag; words >> flag;)
                out.back().huge_advised |= flag == "hg";
        }
    }
    return out;
}

const Mapping* holding(const std::vector<Mapping>& all, const void* p) {
    auto at = reinterpret_cast<uintptr_t>(p);
    for (const auto& m : all)
        if (m.from <= at && at < m.to)
            return &m;
    return nullptr;
}

long total_rss_kb() {
    long sum = 0;
    for (const auto& m : mappings())
        sum += m.rss_kb;
    return sum;
}

// In a process of its own: the heap as a program's start finds it, not as the tests
// before left it. Prints what went wrong and exits 1.
void burst_in_fresh_heap() {
    auto fail = [](const char* what) {
        std::fprintf(stderr, "%s\n", what);
        std::_Exit(1);
    };
    const long before = total_rss_kb();
    {
        tw::platform::HeapBurst burst(size_t{96} << 20, 240);
        // Records as a data file makes them: many small blocks, written at once.
        std::vector<std::unique_ptr<char[]>> records;
        for (int i = 0; i < 200'000; ++i) {
            records.emplace_back(new char[240]);
            records.back()[0] = static_cast<char>(i);
        }
        auto now = mappings();
        for (size_t at : {records.size() / 10, records.size() / 2, records.size() - 1}) {
            const Mapping* m = holding(now, records[at].get());
            if (!m || !m->huge_advised)
                fail("a record lies outside the stretch advised for huge pages");
        }
    }
    // The blocks are gone, and so is the room the burst kept for them (48 MB were
    // written; a few MB of slack are the allocator's).
    if (total_rss_kb() - before >= 8 * 1024)
        fail("the burst's room was not given back");
    std::_Exit(0);
}

// As the data file's loader has it at start: a heap of its own, on a thread.
void burst_in_thread_heap() {
    const char* problem = nullptr;
    tw::platform::plan_heaps(size_t{48} << 20);
    std::thread loader([&problem] {
        std::vector<std::unique_ptr<char[]>> records;
        {
            tw::platform::HeapBurst burst(size_t{48} << 20, 240);
            // The first record lies at the low end of the room; its pages come in ahead.
            records.emplace_back(new char[240]);
            long resident = 0;
            for (int wait = 0; wait < 500 && resident < 16 * 1024; ++wait) {
                const auto now = mappings();
                const Mapping* m = holding(now, records[0].get());
                resident = m ? m->rss_kb : 0;
                if (m && m->huge_advised)
                    problem = "a thread's own heap asked for huge pages";
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (resident < 16 * 1024)
                problem = "the burst's pages were not faulted in ahead";
            // Fewer records than the pages faulted in (10 of 16 MB or more), each
            // written while the pages come in.
            for (int i = 1; i < 40'000; ++i) {
                records.emplace_back(new char[240]);
                std::memset(records.back().get(), i & 0x7f, 240);
            }
        }
        for (int i = 1; i < 40'000; ++i)
            if (records[static_cast<size_t>(i)][239] != (i & 0x7f))
                problem = "a record lost what was written to it";
        // The records stay; the room faulted in beyond them went back.
        const auto now = mappings();
        const Mapping* m = holding(now, records[0].get());
        if (!m || m->rss_kb >= 14 * 1024)
            problem = "the thread's heap kept the burst's unused room";
    });
    loader.join();
    if (problem) {
        std::fprintf(stderr, "%s\n", problem);
        std::_Exit(1);
    }
    std::_Exit(0);
}

} // namespace

TEST(HeapBurst, InAThreadsOwnHeapItsPagesComeInAheadAndWhatItLeftUnusedGoesBack) {
    if (!tw::platform::heap_bursts_work())
        GTEST_SKIP() << "no transparent huge pages here, or a sanitizer's allocator";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(burst_in_thread_heap(), testing::ExitedWithCode(0), "");
}

TEST(HeapBurst, ItsRecordsAskForHugePagesAndTheRoomGoesBackAfter) {
    if (!tw::platform::heap_bursts_work())
        GTEST_SKIP() << "no transparent huge pages here, or a sanitizer's allocator";
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process, not a fork
    EXPECT_EXIT(burst_in_fresh_heap(), testing::ExitedWithCode(0), "");
}
#endif
