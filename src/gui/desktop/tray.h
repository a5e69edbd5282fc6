// The tray presence: keeps the program reachable while its window is hidden.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <filesystem>

class QSystemTrayIcon;
class QMenu;
class QTimer;

namespace tw {

class Host;

// The tray picture: the largest image of the icon file as 64 x 64 RGBA, or an
// opaque teal square when the file is missing or unreadable.
QImage tray_picture(const std::filesystem::path& ico);

// The help line of the Settings row "Keep running in the background": what is
// true of the tray in this build and on this desktop.
QString close_to_tray_help();

class Tray : public QObject {
    Q_OBJECT
public:
    explicit Tray(Host& app);
    ~Tray() override;
    // Whether a tray icon was made.
    bool has_icon() const;
    // Whether the icon is on show now: made, and a tray host still there to show it.
    bool shown() const;
    // A balloon titled "Tockwell"; safe to call from any thread. Nothing without an icon.
    void notify(const QString& message);
    void stop();

    static constexpr int RETRY_INTERVAL_MS = 1000;
    static constexpr int RETRY_COUNT = 120;

private:
    // Makes the icon when a tray host is there; true when the icon exists.
    bool _create();
    void _open();
    void _new();
    void _quit();

    Host& app_;
    QSystemTrayIcon* icon_ = nullptr;
    QMenu* menu_ = nullptr;
    QTimer* retry_ = nullptr;
    int retries_ = 0;
};

} // namespace tw
