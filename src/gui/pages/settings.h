// What the Settings page shows of the calendar link, apart from its widgets.
#pragma once

#include "host/dialogs.h"
#include "model/records.h"
#include "pages/page.h"

#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;

namespace tw {

// What the link entry holds while a link is stored: mask characters, never the
// link, so that no widget text carries it.
extern const QString LINK_STAND_IN;

// text with every occurrence of the link (trimmed, any case) replaced by a
// neutral word: a failure message must never show it.
QString without_link(QString text, const std::string& link);

// Every control writes its setting and saves at once.
class SettingsPage : public Page {
public:
    using Page::Page;
    void _page_settings();
    void _toggle_startup();
    // A settings row with a switch for key (missing = its default); flipping it saves.
    QWidget* toggle(QWidget* parent, const char* key, const QString& title, const QString& sub);
    void snd(const Json& sound);
    void set_bg(const Json& mode);
    void save_user();
    void name_mode(const Json& mode);
    void save_cal();
    void do_sync();
    void do_clear();
    void save_src();
    void do_check();
    QPointer<QLabel> gstat, ustat;
    QPointer<QLineEdit> cal_entry, user_entry, src_entry;
    QPointer<QWidget> name_box;
    bool gcal_syncing = false;   // "Sync now" waits for its worker
    bool update_working = false; // a check or install waits for its worker
    bool update_asking = false;  // the "Update available" question is open
    // The picture dialog; an empty answer means cancelled. Replaceable for tests.
    std::function<void(QWidget*, std::function<void(const QString&)>)> pick_picture = open_picture_dialog;
    std::chrono::milliseconds update_timeout{15000};
};

} // namespace tw
