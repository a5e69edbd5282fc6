#pragma once

namespace tw {

// Removes "{exe}.old" left behind by a finished self-update; failures are ignored.
void cleanup_old_update();

} // namespace tw
