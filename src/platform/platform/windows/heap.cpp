#include "platform/platform.h"

namespace tw::platform {

// The Windows heap is left as it is.
bool plan_heaps(size_t) {
    return true;
}
bool heap_bursts_work() {
    return false;
}
struct HeapBurst::Filler {};
HeapBurst::HeapBurst(size_t, size_t) {}
HeapBurst::~HeapBurst() = default;

} // namespace tw::platform
