// Which window system the program runs on. Under Wayland no window may stay above
// the others, take the keyboard or come forward by itself: where an X server is
// reachable as well (GNOME and KDE run Xwayland), the program runs on X11.
#pragma once

#include <optional>
#include <string>

namespace tw {

// The Qt platform to ask for, given QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY
// (null when unset): "xcb;wayland" (X11, falling back to Wayland when the X server
// does not answer) for a Wayland session that offers X11 too; nothing otherwise,
// and never over a platform the user chose.
std::optional<std::string> platform_choice(const char* qpa, const char* display, const char* wayland);

// Sets QT_QPA_PLATFORM by platform_choice; before the QApplication exists.
void prefer_x11_session();

// Once the QApplication exists: connects to the D-Bus session bus on a thread of
// its own (Linux). The screen reader bridge asks for the bus while the first window
// is built and would wait there for the connection, which takes several ms when
// libdbus first has to find or start the bus.
void connect_session_bus();

// The line on the standard error stream for a native Wayland run; empty elsewhere.
std::string wayland_notice(const std::string& platform_name);

} // namespace tw
