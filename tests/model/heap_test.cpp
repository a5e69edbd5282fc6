#include "platform/platform.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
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

} // namespace

TEST(HeapBurst, ItsRecordsAskForHugePagesAndTheRoomGoesBackAfter) {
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
        const Mapping* first = holding(now, records[records.size() / 10].get());
        const Mapping* last = holding(now, records.back().get());
        ASSERT_TRUE(first && last);
        EXPECT_TRUE(first->huge_advised);
        EXPECT_TRUE(last->huge_advised);
    }
    // The blocks are gone, and so is the room the burst kept for them (48 MB were
    // written; a few MB of slack are the test's own and the allocator's).
    EXPECT_LT(total_rss_kb() - before, 8 * 1024);
}
#endif
