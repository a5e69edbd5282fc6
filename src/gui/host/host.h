// What pages, the alarm popup and the tray may ask of the program around them.
// The App answers; they never reach into it.
#pragma once

#include "host/dialogs.h"
#include "model/store.h"
#include "model/time.h"

#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>

class QWidget;

namespace tw {

class ScrollArea;

class Host {
public:
    virtual ~Host() = default;

    // ---- Data and time
    virtual Store& store() = 0;
    virtual const Clock& clock() const = 0;
    LocalDateTime current() const { return clock().now(); }

    // ---- The main window
    // Owner of the pages' questions and messages.
    virtual QWidget* window() const = 0;
    virtual void show_window() = 0;
    virtual void really_quit() = 0;
    virtual bool quitting() const = 0;
    virtual void set_status(const QString& message) = 0;
    virtual void repaint_backdrop() = 0;
    // Lays the header out again (after the name it greets changes).
    virtual void repaint_header() = 0;

    // ---- Navigation
    // The key of the page on screen ("alarms", "form", ...).
    virtual const std::string& page_on_screen() const = 0;
    virtual void show(const std::string& key) = 0;
    virtual void refresh() = 0;
    // The alarm editor for the alarm with that id (empty: a new alarm, on prefill's
    // date when given). Refused while that alarm rings.
    virtual void open_form(const std::string& id = {},
                           std::optional<std::chrono::year_month_day> prefill = std::nullopt) = 0;
    // Takes the page on screen away and puts page key, made by build, in its place.
    virtual void build_page(const std::string& key, const std::function<void()>& build) = 0;

    // ---- The blocks a page is built from
    // The frame between header and tab bar that holds the page on screen.
    virtual QWidget* content_frame() const = 0;
    // The title bar at the top of a page, with an optional button on its right.
    virtual QWidget* page_title(const QString& text, const QString& sub = {}, const QString& button = {},
                                std::function<void()> command = {}) = 0;
    // The page's scroll area in the content frame; pages build into its body.
    virtual ScrollArea* scroll_area() = 0;
    // The empty-state block (glyph, title, text, button) packed into parent.
    virtual QWidget* empty_state(QWidget* parent, const QString& title, const QString& sub,
                                 const QString& button, std::function<void()> command) = 0;
    // Puts the tab bar after the page just built in the Tab order.
    virtual void tabs_last() = 0;

    // ---- Ringing alarms
    // The ids of the alarms whose popup is open.
    virtual const std::set<std::string>& ringing() const = 0;
    // Rings that alarm in a popup that writes nothing; nothing when the alarm is
    // gone or rings already.
    virtual void ring_test(const std::string& id) = 0;
    // Takes a closed popup out; the ringer goes on with the next popup still ringing.
    virtual void popup_closed(const std::string& id) = 0;
    // The ringer plays the newest popup still ringing (not silenced), or stops.
    virtual void ring_on() = 0;
    // True (after telling the user) when that alarm rings now and must not change.
    bool refuse_ringing(const std::string& alarm_id);

    // ---- Calendar sync: one at a time (the background one and "Sync now")
    // Claims the sync; false while another one runs.
    virtual bool begin_calendar_sync() = 0;
    virtual void end_calendar_sync() = 0;

    // ---- Questions and messages
    virtual const Dialogs& dialogs() const = 0;
    // Asks a yes/no question modal to owner only; answered runs later, and only
    // while the host lives. Handlers take ids by value and look records up again.
    virtual void ask(QWidget* owner, const QString& title, const QString& text,
                     std::function<void(bool yes)> answered) = 0;
};

} // namespace tw
