// Bringing one of our windows to the front on a desktop that may refuse it: a
// program in the background may not simply take the keyboard from the user's
// current program, so when the window does not get the foreground, its taskbar
// button flashes until the user comes to it. Keys are never sent anywhere.
#pragma once

namespace tw {

class ForegroundSteps {
public:
    virtual ~ForegroundSteps() = default;
    // Lets the toolkit use the system's documented way to hand us the foreground.
    virtual void allow_activation() = 0;
    virtual void raise_and_activate() = 0;
    virtual bool is_foreground() = 0;
    virtual void flash_until_foreground() = 0;
};

void bring_forward(ForegroundSteps& steps);

} // namespace tw
