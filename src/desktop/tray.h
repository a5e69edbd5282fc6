// The tray presence: keeps the program reachable while its window is hidden.
#pragma once

#include <QObject>
#include <QString>

class QSystemTrayIcon;
class QMenu;

namespace tw {

class App;

class Tray : public QObject {
    Q_OBJECT
public:
    explicit Tray(App& app);
    ~Tray() override;
    // Whether a tray icon is up now.
    bool has_icon() const;
    // A balloon titled "Tockwell"; safe to call from any thread.
    void notify(const QString& message);
    void stop();

private:
    void _open();
    void _new();
    void _quit();

    App& app_;
    QSystemTrayIcon* icon_ = nullptr;
    QMenu* menu_ = nullptr;
};

} // namespace tw
