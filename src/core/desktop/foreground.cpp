/*
 * Tries activation first and falls back to flashing only when is_foreground() still reports false.
 */
#include "desktop/foreground.h"

namespace tw {

void bring_forward(ForegroundSteps& steps) {
    steps.allow_activation();
    steps.raise_and_activate();
    if (!steps.is_foreground())
        steps.flash_until_foreground();
}

} // namespace tw
