// The main window's frame: header, tab bar, page area and status line.
#pragma once

#include <QString>
#include <QWidget>
#include <string>

class QLabel;
class QVBoxLayout;
class QScrollArea;

namespace tw {

class App;

class Shell : public QWidget {
    Q_OBJECT
public:
    Shell(App& app, QWidget* parent);
    // Header clocks, date and the next-alarm line.
    void tick(const QString& next_line);
    void set_status_text(const QString& text, bool error);
    // Rebuilds the page of that key from the store.
    void build_page(const std::string& key);

private:
    void page_alarms(QVBoxLayout* into);

    App& app_;
    QLabel* greeting_ = nullptr;
    QLabel* date_ = nullptr;
    QLabel* clock_ = nullptr;
    QLabel* next_ = nullptr;
    QLabel* status_ = nullptr;
    QScrollArea* area_ = nullptr;
};

} // namespace tw
