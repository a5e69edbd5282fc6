// Brings a top-level window of ours to the front and gives it the keyboard where
// the system allows; otherwise its taskbar button flashes until the user comes.
#pragma once

class QWidget;

namespace tw {

void bring_to_front(QWidget* window);

} // namespace tw
