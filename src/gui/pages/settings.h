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
#include <vector>

class QLabel;
class QLineEdit;

namespace tw {

class ChipBar;
struct ChipOption;
struct IcsRead;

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
    // "Sync now" waits for its worker.
    bool calendar_syncing() const { return gcal_syncing; }
    // A check or install waits for its worker.
    bool update_busy() const { return update_working; }
    // The picture dialog; an empty answer means cancelled. Replaceable for tests.
    std::function<void(QWidget*, std::function<void(const QString&)>)> pick_picture = open_picture_dialog;
    std::chrono::milliseconds update_timeout{15000};

private:
    // Handlers, each bound to one control.
    void _toggle_startup();
    // A settings row with a switch for key (missing = its default); flipping it saves.
    QWidget* toggle(QWidget* parent, const char* key, const QString& title, const QString& sub);
    void snd(const Json& sound);
    // The backdrop chips' choice; "Image" asks for the picture first.
    void pick_backdrop(const Json& mode);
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
    bool gcal_syncing = false;
    bool update_working = false;
    bool update_asking = false; // the "Update available" question is open

    // The page's cards, top to bottom.
    void _ringing_card(QWidget* body);
    void _defaults_card(QWidget* body);
    void _backdrop_card(QWidget* body);
    void _app_card(QWidget* body);
    void _startup_row(QWidget* card);
    void _greeting_name(QWidget* card);
    void _calendar_card(QWidget* body);
    QWidget* _sync_buttons(QWidget* card);
    // Back on the UI thread: merges what the sync read, or shows why it failed.
    void _sync_finished(const IcsRead& occurrences, std::string failure, const std::string& link);
    void _updates_card(QWidget* body);
    void _about_card(QWidget* body);

    // A chip bar for the setting key, named for tests as "chips:key".
    ChipBar* setting_chips(QWidget* parent, const char* key, std::vector<ChipOption> options,
                           const Json& value, std::function<void(const Json&)> on_pick, int per_row = 8);
    // A settings entry named name, stored by on_done when it loses the focus.
    QLineEdit* setting_entry(QWidget* parent, const char* name, const QString& text, QLabel* cap,
                             const QString& spoken, void (SettingsPage::*on_done)());
    // A switch row for key at the end of a button row, taking the rest of its width.
    void switch_row(QWidget* buttons, const char* key, const QString& title);
    // Stores the value under key and saves, without a status line.
    std::function<void(const Json&)> stored(const char* key);
};

} // namespace tw
