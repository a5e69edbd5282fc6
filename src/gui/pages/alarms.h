// What the Alarms page shows of an alarm, apart from its widgets.
#pragma once

#include "model/records.h"
#include "model/time.h"
#include "pages/page.h"

#include <QString>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tw {

// Alarm cards built at a time: the page shows with the first batch (a full
// window's worth), and the view builds the next whenever it comes within a page
// of the end of what is built.
inline constexpr size_t ALARM_CARD_BATCH = 6;

// On unless `enabled` is false; an absent flag counts as on.
bool alarm_on(const Json& a);
// On before off, then by date-time; unreadable date-times last; ties keep store order.
std::vector<const Json*> alarms_in_page_order(const Json& alarms);
// "rings in 2h 5m", "overdue", "✓ done" or "paused"; colour gets its palette colour.
QString countdown_text(const Json& a, LocalDateTime t, std::string* colour = nullptr);
// Trimmed, line breaks as two blanks, cut to 150 characters with "..." after.
QString details_text(const std::string& details);
// The chips of a card in order: (text, colour).
std::vector<std::pair<QString, std::string>> card_chips(const Json& a);

class AlarmsPage : public Page {
public:
    using Page::Page;
    void _page_alarms();
    QWidget* _alarm_card(QWidget* parent, const Json& alarm);
    void _toggle(const std::string& id, bool value);
    // Asks first; the answer looks the alarm up again by id.
    void _delete(std::string id);
    // Rings the alarm in a popup that writes nothing.
    void _test(const std::string& id);

private:
    // One card per alarm in page order, built into the area's body as it scrolls.
    void _cards(ScrollArea* area);
    // Times, countdown and the switch named name.
    QWidget* _first_row(QWidget* body, const Json& alarm, const QString& name);
    QWidget* _chips_row(QWidget* body, const Json& alarm);
    // Edit, Test ring and Delete, described by the alarm's name.
    QWidget* _button_row(QWidget* body, const std::string& id, const QString& name);
};

} // namespace tw
