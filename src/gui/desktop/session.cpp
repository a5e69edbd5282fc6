/*
 * Picks the window system before the QApplication exists and opens the bus connection after.
 * prefer_x11_session reads the environment, lets platform_choice decide and writes the result
 * back, where Qt finds it at start-up.
 */
#include "desktop/session.h"

#include <QByteArray>
#include <QtGlobal>
#include <cstdlib>
#ifdef QT_DBUS_LIB
#include <QDBusConnection>
#include <system_error>
#include <thread>
#endif

namespace tw {

namespace {
// An empty variable counts as unset.
bool set(const char* v) {
    return v && *v;
}
} // namespace

std::optional<std::string> platform_choice(const char* qpa, const char* display, const char* wayland) {
    // With DISPLAY=:0, WAYLAND_DISPLAY=wayland-0 and no QT_QPA_PLATFORM the list below is
    // returned; with either display missing Qt keeps its own choice.
    if (set(qpa) || !set(display) || !set(wayland))
        return std::nullopt;
    return "xcb;wayland";
}

void prefer_x11_session() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (auto p = platform_choice(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                                 std::getenv("WAYLAND_DISPLAY")))
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(*p));
#endif
}

void connect_session_bus() {
#ifdef QT_DBUS_LIB
    // Detached: a bus that never answers holds this thread only, and the process
    // ends without waiting for it.
    try {
        std::thread([] { QDBusConnection::sessionBus(); }).detach();
    } catch (const std::system_error&) {
        // the bridge connects when it asks
    }
#endif
}

std::string wayland_notice(const std::string& platform_name) {
    // Searching from position 0 tests the prefix only, so "wayland-egl" matches too.
    if (platform_name.rfind("wayland", 0) != 0)
        return {};
    return "Tockwell: running on Wayland without an X server: an alarm opens full screen and asks to come "
           "forward, but Wayland lets no window stay above the others. Start Tockwell with DISPLAY set "
           "(Xwayland) to keep alarms on top.";
}

} // namespace tw
