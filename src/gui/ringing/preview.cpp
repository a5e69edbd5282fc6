#include "ringing/preview.h"

#include "ringing/ringer.h"

#include <QCoreApplication>
#include <QTimer>

namespace tw {

void play_preview(const std::string& sound, int ms) {
    unsigned long token = RINGER.preview(sound);
    if (token == 0)
        return;
    // Owned by the application, so a page rebuilt meanwhile does not cancel the end.
    QTimer::singleShot(ms, QCoreApplication::instance(), [token] { RINGER.end_preview(token); });
}

} // namespace tw
