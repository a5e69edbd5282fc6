// Sticky notes: the Notes page, the modal note editor and the pinned-note window.
#pragma once

#include "controls/buttons.h"

#include "model/records.h"
#include "pages/page.h"
#include "pages/page_parts.h"

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tw {

class ChipBar;
class ScrollArea;
class Switch;
class TimeWheel;

inline constexpr std::array<const char*, 6> NOTE_COLORS{"#ffd166", "#ff9f2f", "#ff77b7",
                                                        "#4ecdc4", "#a78bfa", "#8ed081"};

// Notes built with the page and at each step of scrolling: whole rows of three.
inline constexpr size_t NOTE_CARD_BATCH = 24;

// "Body trimmed, cut to 200 characters with ... when longer", as a note card shows it.
QString card_body(const std::string& body);

// The notes as cards, three to a row; owns the pinned notes on screen.
class NotesPage : public Page {
public:
    using Page::Page;
    void _page_notes();
    void _del_note(std::string note_id);
    // Opens the modal editor for the note with that id, or for a new note; returns at once.
    QWidget* note_editor(const std::string& note_id = {});
    // Closes every pinned note (the program quits).
    void close_pinned();
    // The pinned notes on screen, as they open and close.
    size_t pinned_count() const;
    void keep_pinned(QWidget* note);
    void forget_pinned(QWidget* note);

private:
    std::vector<QPointer<QWidget>> pinned;

    // alarm: the note's alarm, or null.
    QWidget* _note_card(QWidget* parent, const Json& note, const Json* alarm, int row, int column);
    // The cards, three to a row, built a batch at a time as the view nears their end.
    void _notes_grid(ScrollArea* area);
    QLabel* _alarm_badge(QWidget* card, const Json& alarm, const std::string& c);
    QWidget* _card_buttons(QWidget* card, const Json& note, const std::string& c);
};

// One note colour to pick: a radio button named by its colour, checked when chosen.
class NoteSwatch : public GlassButton {
    Q_OBJECT
public:
    NoteSwatch(QWidget* parent, std::string colour, std::function<void()> on_click);
    std::string colour;
    bool chosen = false;
    // Shows chosen: repaints and checks the button, telling no one.
    void set_chosen(bool on);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override {}
    void mouseMoveEvent(QMouseEvent*) override {}
    void activate() override;

private:
    std::function<void()> on_click_;
    bool syncing_ = false;
};

// The editor window. Modal to the main window only, so an alarm popup that opens
// while it is up stays usable.
class NoteEditor : public QDialog {
    Q_OBJECT
public:
    NoteEditor(NotesPage& notes, const std::string& note_id);

    void pick(const std::string& colour);
    void redraw_date();
    void step_day(int days);
    void flip_remind(bool on);
    void save();

    // Editor state
    std::string note_id; // empty for a new note
    std::string colour;
    bool remind = false;
    std::chrono::year_month_day date;
    bool snooze_on = true;
    Json snooze_min = 5;

    QLineEdit* title_edit = nullptr;
    QPlainTextEdit* body_edit = nullptr;
    std::vector<NoteSwatch*> swatches;
    Switch* remind_switch = nullptr;
    QWidget* remind_box = nullptr;
    QLabel* date_lbl = nullptr;
    TimeWheel* wheel = nullptr;
    ChipBar* chips = nullptr;
    ScrollArea* area = nullptr;

    // True when the title or text differs from what is stored.
    bool unsaved() const;

protected:
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // The editor's blocks, top to bottom.
    QWidget* _header();
    QWidget* _scroll_area(); // returns the area's body
    void _note_card(QWidget* body, const Json* note);
    void _reminder_card(QWidget* body, parts::HourMinute time);
    QWidget* _date_row();
    void _snooze_rows();
    QWidget* _button_row();
    // Saving: the note itself, then its alarm (or its removal) and the store.
    void _write_note(const QString& title, const QString& body);
    bool _write_reminder(const QString& title, const QString& body, QString& done);

    NotesPage& notes_;
    QString saved_title_, saved_body_;
};

// A note shown as it was when pinned, in a small frameless window on top.
class PinnedNote : public QWidget {
    Q_OBJECT
public:
    PinnedNote(NotesPage& notes, const Json& note);
    void _grab(QPoint global);
    void _drag(QPoint global);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void _place();
    QWidget* _title_bar(const std::string& c);
    QWidget* _content(const Json& note, const std::string& c);

    NotesPage& notes_;
    QWidget* bar_ = nullptr;
    QPoint offset_;
};

} // namespace tw
