/*
 * Keeps the ringing state as one flag, set after stop clears it.
 */
#include "ringing/ringer.h"

namespace tw {

Ringer RINGER;

void Ringer::start(const std::string&, bool) {
    stop();
    busy_ = true;
}

void Ringer::stop() {
    busy_ = false;
}

} // namespace tw
