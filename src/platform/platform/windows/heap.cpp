#include "platform/platform.h"

namespace tw::platform {

// The Windows heap is left as it is.
HeapBurst::HeapBurst(size_t, size_t) {}
HeapBurst::~HeapBurst() = default;

} // namespace tw::platform
