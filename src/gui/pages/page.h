// What every page shares: the host it is built into, and short names for what a
// page's code asks of the host most often.
#pragma once

#include "host/host.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>

class QWidget;

namespace tw {

class ScrollArea;

class Page : public QObject {
public:
    // Made once the host's content frame exists.
    explicit Page(Host& host)
        : host_(host), store_(host.store()), dialogs_(host.dialogs()), root(host.window()),
          content(host.content_frame()), ringing(host.ringing()), page(host.page_on_screen()) {}

    Host& host() const { return host_; }
    QWidget* window() const { return root; }
    Store& store() const { return store_; }
    LocalDateTime current() const { return host_.current(); }
    void set_status(const QString& message) { host_.set_status(message); }
    void show(const std::string& key) { host_.show(key); }
    void refresh() { host_.refresh(); }
    void repaint_backdrop() { host_.repaint_backdrop(); }
    void really_quit() { host_.really_quit(); }
    void open_form(const std::string& id = {},
                   std::optional<std::chrono::year_month_day> prefill = std::nullopt) {
        host_.open_form(id, prefill);
    }
    void ring_test(const std::string& id) { host_.ring_test(id); }
    bool refuse_ringing(const std::string& alarm_id) { return host_.refuse_ringing(alarm_id); }
    void ask(QWidget* owner, const QString& title, const QString& text,
             std::function<void(bool yes)> answered) {
        host_.ask(owner, title, text, std::move(answered));
    }
    QWidget* page_title(const QString& text, const QString& sub = {}, const QString& button = {},
                        std::function<void()> command = {}) {
        return host_.page_title(text, sub, button, std::move(command));
    }
    ScrollArea* scroll_area() { return host_.scroll_area(); }
    QWidget* empty_state(QWidget* parent, const QString& title, const QString& sub, const QString& button,
                         std::function<void()> command) {
        return host_.empty_state(parent, title, sub, button, std::move(command));
    }

protected:
    // Bound once: the host outlives its pages.
    Host& host_;
    Store& store_;
    const Dialogs& dialogs_;
    QWidget* const root;                  // the main window
    QWidget* const content;               // the frame the page is built into
    const std::set<std::string>& ringing; // ids of the alarms ringing now
    const std::string& page;              // the key of the page on screen
};

} // namespace tw
