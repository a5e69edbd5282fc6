// The alarm editor: a page built from its form, written to the store only on save.
#pragma once

#include "look/palette.h"
#include "model/records.h"
#include "model/time.h"
#include "pages/page.h"

#include <QPointer>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tw {

class ChipBar;
struct ChipOption;
class TimeWheel;

// The alarm editor's form state: what the editor shows, kept apart from the stored
// record until the user saves.
struct AlarmForm {
    std::optional<std::string> id;
    std::chrono::year_month_day date;
    int hour = 0, minute = 0;
    std::string title, location, details;
    // Kept as read, so values outside the tables are saved back unchanged.
    Json category, priority, repeat, sound, snooze_min;
    bool snooze_on = true;
    bool editing = false;
    // Tells forms apart, new ones included (their ids are all empty).
    unsigned serial = 0;
};

class EditorPage : public Page {
public:
    using Page::Page;

    // The editor for the alarm with that id (empty: a new alarm, on prefill's date
    // when given). Refused while that alarm rings.
    void open_form(const std::string& id = {},
                   std::optional<std::chrono::year_month_day> prefill = std::nullopt);
    void open_form(const Json* alarm);

    // What the open form holds; empty when none is open.
    const std::optional<AlarmForm>& current_form() const { return form; }
    // The form's controls, for what a user types or picks in them.
    QLabel* date_label() const;
    QLabel* time_echo() const;
    TimeWheel* time_wheel() const;
    ChipBar* snooze_bar() const;
    QLineEdit* title_entry() const;
    QLineEdit* location_entry() const;
    QPlainTextEdit* details_box() const;

    // What the form's buttons and keys do.
    void rebuild_form();
    void step_day(int delta);
    void set_day(int offset);
    void flip_snooze(bool on);
    void preview_sound();
    void delete_from_form();
    void save_form();

private:
    std::optional<AlarmForm> form;
    QPointer<QLabel> date_lbl, echo_lbl;
    QPointer<TimeWheel> wheel;
    QPointer<ChipBar> sn_chips;
    QPointer<QLineEdit> v_title, v_loc;
    QPointer<QPlainTextEdit> t_details;

    void _page_form();
    void _refresh_date_label();
    void _form_time_echo();
    // Writes the form as an alarm ringing at t; on success leaves for the Alarms page.
    void _store_form(AlarmForm f, LocalDateTime t, const QString& label_text);

    unsigned forms_opened = 0;

    // The page's blocks, top to bottom.
    void _top_bar();
    void _date_time_card(QWidget* body);
    QWidget* _date_row(QWidget* card);
    void _label_card(QWidget* body);
    void _ringing_card(QWidget* body);
    void _snooze_card(QWidget* body);
    void _context_card(QWidget* body);
    void _button_row(QWidget* body);
    void _label_first_in_tab_order();

    // A captioned one-line entry that writes the form's field as it changes; Enter saves.
    QLineEdit* _form_entry(QWidget* card, const QString& caption_text, const QString& spoken, int size,
                           int pad_y, std::string AlarmForm::*field_of);
    // Chips showing the form's field, writing it when picked.
    ChipBar* _form_chips(QWidget* card, std::vector<ChipOption> options, Json AlarmForm::*field_of,
                         const char* accent = TEAL, int per_row = 8);
};

} // namespace tw
