#include "platform/platform.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

// Sanitizers bring allocators of their own: glibc's heap is not the one in use.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TW_OTHER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TW_OTHER_ALLOCATOR 1
#endif
#endif

#if defined(__linux__) && !defined(MADV_POPULATE_WRITE)
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older kernels refuse it
#endif

namespace tw::platform {

#if defined(__GLIBC__) && defined(MADV_HUGEPAGE) && !defined(TW_OTHER_ALLOCATOR)

namespace {

constexpr size_t HUGE_PAGE = size_t{2} << 20;
constexpr size_t STEP = size_t{16} << 20;     // below glibc's largest mmap threshold (32 MB)
constexpr size_t MAX_BURST = size_t{1} << 30; // beyond it, no room is taken ahead
constexpr int DEFAULT_THRESHOLD = 128 * 1024; // glibc's first value of both thresholds
constexpr int THREAD_HEAPS = 4;               // the main one, the loader's, two for the rest
// A burst takes whole steps, and a thread's heap (64 MB) holds three beside its header.
constexpr size_t THREAD_HEAP_ROOM = 3 * STEP;
std::atomic<bool> in_burst{false};
std::atomic<bool> one_heap{false}; // plan_heaps chose one heap for every thread

// The main heap gives back what a burst left unused at its top (malloc_trim); a
// thread's own heap keeps it, and a huge page only partly used stays resident whole.
bool in_main_heap() {
    return one_heap || gettid() == getpid();
}

struct Stretch {
    uintptr_t first = 0, last = 0;
};

// Takes the stretch from the heap's top in steps and gives it back at once: it stays
// the top, not yet resident, and asks for huge pages when huge. Returns the stretch.
Stretch advise_top(size_t bytes, bool huge) {
    Stretch advised;
    std::vector<char*> steps;
    steps.reserve(bytes / STEP + 1);
    for (size_t got = 0; got < bytes; got += STEP) {
        auto* p = static_cast<char*>(std::malloc(STEP));
        if (!p)
            break;
        steps.push_back(p);
    }
    // One stretch of the heap: the steps, and at most a step's worth of what other
    // threads took meanwhile between them.
    if (!steps.empty()) {
        const auto [low, high] = std::minmax_element(steps.begin(), steps.end());
        const auto first = (reinterpret_cast<uintptr_t>(*low) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
        const auto last = (reinterpret_cast<uintptr_t>(*high) + STEP) & ~(HUGE_PAGE - 1);
        if (last > first && last - first <= (steps.size() + 1) * STEP &&
            (!huge || madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE) == 0))
            advised = {first, last};
    }
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        std::free(*it);
    return advised;
}

} // namespace

bool plan_heaps(size_t load_bytes) {
    one_heap = load_bytes > THREAD_HEAP_ROOM;
    mallopt(M_ARENA_MAX, one_heap ? 1 : THREAD_HEAPS);
    return !one_heap;
}

bool heap_bursts_work() {
    // A kernel without transparent huge pages, or with them switched off, has no use for it.
    static const bool on = [] {
        std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
        std::string modes;
        return std::getline(in, modes) && modes.find("[never]") == std::string::npos;
    }();
    return on;
}

// Faults the stretch in, a huge page at a time from its low end (where the heap's top
// hands out memory first), on a thread of its own: the burst's allocations then find
// their pages ready instead of waiting for the kernel to clear each one. The kernel
// does the writing (MADV_POPULATE_WRITE): what is already there stays as it is. Goes
// only as far as the burst surely uses, and stops when the burst ends.
struct HeapBurst::Filler {
    std::atomic<bool> stop{false};
    std::thread thread;

    Filler(uintptr_t from, size_t bytes) {
        thread = std::thread([this, from, bytes] {
            for (uintptr_t at = from; at < from + bytes && !stop.load(std::memory_order_relaxed);
                 at += HUGE_PAGE)
                if (madvise(reinterpret_cast<void*>(at), HUGE_PAGE, MADV_POPULATE_WRITE) != 0)
                    return; // a kernel before 5.14: the burst takes its faults itself
        });
    }
    ~Filler() {
        stop = true;
        thread.join();
    }
};

HeapBurst::HeapBurst(size_t bytes, size_t largest_block) {
    if (bytes < 4 * HUGE_PAGE || bytes > MAX_BURST || !heap_bursts_work() || in_burst.exchange(true))
        return;
    active_ = true;
    largest_ = largest_block;
    // The steps come from the heap (not mmap) and the freed top is kept for the burst.
    Stretch stretch;
    if (mallopt(M_MMAP_THRESHOLD, static_cast<int>(2 * STEP)) &&
        mallopt(M_TRIM_THRESHOLD, static_cast<int>(std::min<size_t>(bytes + 2 * STEP, INT32_MAX))))
        stretch = advise_top(bytes, in_main_heap());
    mallopt(M_MMAP_THRESHOLD, DEFAULT_THRESHOLD);
    // Half the burst: a data file's records take about two thirds of it.
    // No thread to be had: the burst takes its faults itself (never a failed load).
    if (stretch.last > stretch.first)
        try {
            filler_ = std::make_unique<Filler>(stretch.first,
                                               std::min<size_t>(bytes / 2, stretch.last - stretch.first));
        } catch (const std::system_error&) {
        }
}

HeapBurst::~HeapBurst() {
    if (!active_)
        return;
    filler_.reset();
    // Setting a threshold ended glibc's own rule, which raises both as large blocks
    // are freed (the text, then a save's buffer of about its size): they go to twice
    // the largest block, so that a save's buffers still come from the heap. Then what
    // the burst left unused at the top goes back to the system.
    const auto mmap_at = static_cast<int>(std::clamp<size_t>(2 * largest_, DEFAULT_THRESHOLD, 2 * STEP));
    mallopt(M_MMAP_THRESHOLD, mmap_at);
    if (!in_main_heap()) {
        // malloc_trim leaves a thread's heap its top: that goes back only as a block
        // of 64 kB or more is freed into the heap while the top is over the threshold.
        // (Through a volatile: the compiler would drop a malloc freed unused.)
        mallopt(M_TRIM_THRESHOLD, DEFAULT_THRESHOLD);
        void* volatile block = std::malloc(64 * 1024);
        std::free(block);
    }
    mallopt(M_TRIM_THRESHOLD, 2 * mmap_at);
    malloc_trim(0);
    in_burst = false;
}

#else

bool plan_heaps(size_t) {
    return true;
}
bool heap_bursts_work() {
    return false;
}
struct HeapBurst::Filler {};
HeapBurst::HeapBurst(size_t, size_t) {}
HeapBurst::~HeapBurst() = default;

#endif

} // namespace tw::platform
