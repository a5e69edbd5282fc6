// The alarm editor on a real App: form state, echo, dialogs and what reaches the store.
#include "controls/buttons.h"
#include "controls/chips.h"
#include "support/app_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

// Drives the alarm form in a running program and checks the same facts in several places: the form
// state, the widgets that show it, and the records in the store or in data.json. A test fills the
// store, calls start(), opens the form and lets the event loop run before it touches a widget. The
// fixture's clock stands at 09:05 on Thursday 5 March 2026 unless a test moves it, so expected
// dates and countdowns are worked out from there. Questions and warnings are recorded as title,
// bar and text, and answer is the reply a question gets.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
// GoogleTest looks for PrintTo in the namespace of the argument's type, so the function has to
// stand between these two macros, which open and close QString's namespace when Qt is built with
// one. It is inline because the notes tests define it again with the same body.
QT_END_NAMESPACE

namespace tw {
namespace {

using namespace std::chrono;

class Editor : public test::AppFixture {
protected:
    void TearDown() override {
        QTest::qWait(60); // the page area's delayed backdrop paint needs the window
        AppFixture::TearDown();
    }
    // Looks the alarm up in data.json and not in the store, so a change made in memory but never
    // written shows as a mismatch. An id that is not in the file gives a null Json.
    Json saved(const std::string& id) {
        Json d = Json::parse(test::read_file(dir / "data.json"));
        for (auto& a : d["alarms"])
            if (a["id"] == id)
                return a;
        return nullptr;
    }
    std::vector<ChipBar*> chip_bars() { return visible<ChipBar>(); }
};

// A new form proposes the current time plus ten minutes. From 23:55 that is 00:05, so the date has
// to move on to the 6th together with the hour, or the alarm would lie almost a day in the past.
TEST_F(Editor, NewAlarmLateInTheEveningRollsToTomorrow) {
    clock.set(*parse_iso("2026-03-05T23:55:00"));
    start();
    app->open_form();
    QApplication::processEvents();
    ASSERT_TRUE(app->editor().current_form());
    EXPECT_EQ(app->page_on_screen(), "form");
    EXPECT_EQ(app->editor().current_form()->date, year_month_day{2026y / March / 6});
    EXPECT_EQ(app->editor().current_form()->hour, 0);
    EXPECT_EQ(app->editor().current_form()->minute, 5);
    // The wheel and both labels are widgets of their own, so each is checked against the moment
    // the form state already holds.
    EXPECT_EQ(app->editor().time_wheel()->get(), (std::pair{0, 5}));
    EXPECT_EQ(app->editor().date_label()->text(), "Friday, 06 March 2026");
    EXPECT_EQ(app->editor().time_echo()->text(), "24-hour   00:05    \u2022    rings in 10m 0s");
}

// The calendar hands over a day without a time, so the time still comes from the clock: 09:05 plus
// ten minutes gives 09:15, but on 1 March, four days back. Saving must then ask first; No leaves
// form and store untouched, Yes stores the past date as it is.
TEST_F(Editor, PastDayFromCalendarWarnsAndAsksBeforeSaving) {
    start();
    app->open_form({}, 2026y / March / 1);
    QApplication::processEvents();
    EXPECT_EQ(app->editor().current_form()->date, year_month_day{2026y / March / 1});
    EXPECT_EQ(app->editor().current_form()->hour, 9);
    EXPECT_EQ(app->editor().current_form()->minute, 15);
    EXPECT_TRUE(app->editor().time_echo()->text().endsWith("this time has already passed"));
    app->editor().title_entry()->setText("Old thing");
    answer = false;
    app->editor().save_form();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0],
              "Time already passed|That time is in the past, so it will ring right away.\n\nSave anyway?");
    EXPECT_TRUE(store.alarms().empty());
    EXPECT_EQ(app->page_on_screen(), "form"); // the editor stays as it was
    ASSERT_TRUE(app->editor().current_form());
    // The same form is saved a second time, which works only if the refusal above did not discard
    // it.
    answer = true;
    app->editor().save_form();
    ASSERT_EQ(store.alarms().size(), 1u);
    EXPECT_EQ(store.alarms()[0]["date"], "2026-03-01");
    EXPECT_EQ(store.alarms()[0]["time"], "09:15");
    EXPECT_EQ(app->page_on_screen(), "alarms");
    EXPECT_FALSE(app->editor().current_form());
}

// With hold_questions set, a question stays open and its reply function waits in open_questions.
// The reply here arrives after a second form has taken the first one's place. A Yes must then save
// nothing: the form it was meant for is gone, and the new one never asked.
TEST_F(Editor, PastTimeAnswerOnlySavesTheFormThatAsked) {
    hold_questions = true;
    start();
    app->open_form({}, 2026y / March / 1);
    QApplication::processEvents();
    app->editor().title_entry()->setText("Old thing");
    app->editor().save_form();
    ASSERT_EQ(open_questions.size(), 1u);
    // Another new form opens over the open question (the tray can do this).
    app->open_form();
    QApplication::processEvents();
    app->editor().title_entry()->setText("New thing");
    open_questions[0](true);
    QApplication::processEvents();
    EXPECT_TRUE(store.alarms().empty());
    ASSERT_TRUE(app->editor().current_form());
    EXPECT_EQ(app->editor().current_form()->title, "New thing");
    EXPECT_EQ(app->page_on_screen(), "form");
}

// The buttons count from today and not from the date in the form: after Tomorrow has set the 6th,
// +1 week gives the 12th, which is the 5th plus seven days, and not the 13th. The wheel is turned
// away from its proposal first, so a button that reset the time would be noticed.
TEST_F(Editor, DayButtonsChangeOnlyTheDate) {
    start();
    app->open_form();
    QApplication::processEvents();
    // The first argument is the column, 0 for hours and 1 for minutes, and the second is the
    // number of steps.
    app->editor().time_wheel()->_move(0, 2); // 9 -> 11 o'clock
    app->editor().time_wheel()->_move(1, 3); // 15 -> 18 minutes
    struct Case {
        const char* button;
        year_month_day want;
    } cases[] = {
        {"Tomorrow", 2026y / March / 6}, {"+1 week", 2026y / March / 12}, {"Today", 2026y / March / 5}};
    for (const auto& c : cases) {
        RButton* b = nullptr;
        for (auto* r : visible<RButton>())
            if (r->text == c.button)
                b = r;
        ASSERT_TRUE(b) << c.button;
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() / 2));
        EXPECT_EQ(app->editor().current_form()->date, c.want) << c.button;
        EXPECT_EQ(app->editor().time_wheel()->get(), (std::pair{11, 18})) << c.button;
    }
    // Unlike the buttons, step_day() moves from the form's own date: the last case left it on the
    // 5th, so one step back is the 4th.
    app->editor().step_day(-1);
    EXPECT_EQ(app->editor().current_form()->date, year_month_day{2026y / March / 4});
    EXPECT_EQ(app->editor().date_label()->text(), "Wednesday, 04 March 2026");
}

TEST_F(Editor, BlankLabelIsRefused) {
    start();
    app->open_form();
    QApplication::processEvents();
    // The label holds nothing but white space, which has to count as empty; a plain test for an
    // empty string would let it through.
    app->editor().title_entry()->setText(" \t\n ");
    app->editor().save_form();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Label needed|Give the alarm a label first.");
    EXPECT_TRUE(store.alarms().empty());
    EXPECT_EQ(app->page_on_screen(), "form");
}

// Switching snooze off must not lose the chosen length. The record keeps snooze_min at 5 beside
// snooze_on false, so the old value is still there when snooze is switched on again.
TEST_F(Editor, SnoozeOffGreysTheChipsAndKeepsTheDuration) {
    start();
    app->open_form();
    QApplication::processEvents();
    app->editor().flip_snooze(false);
    ChipBar* bar = app->editor().snooze_bar();
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->enabled);
    // A click on the 30 min chip is ignored.
    Chip* last = bar->chips.back();
    QTest::mouseClick(last, Qt::LeftButton, {}, QPoint(last->width() / 2, last->height() / 2));
    EXPECT_EQ(bar->value, 5);
    EXPECT_EQ(app->editor().current_form()->snooze_min, 5);
    app->editor().title_entry()->setText("Quiet");
    app->editor().save_form();
    ASSERT_EQ(store.alarms().size(), 1u);
    EXPECT_EQ(store.alarms()[0]["snooze_on"], false);
    EXPECT_EQ(store.alarms()[0]["snooze_min"], 5);
}

// A record may carry values that the chip bars do not offer. Lighting a nearby or default chip
// would mislead the user, and saving would then replace the stored value, so no chip may be lit
// and an untouched save has to write back what was read.
TEST_F(Editor, ValuesOutsideTheTablesLightNoChipAndComeBackUnchanged) {
    Json a = alarm_at("odd", "2026-03-07", "10:30");
    a["category"] = "Gardening";
    a["priority"] = "Urgent";
    a["repeat"] = "Yearly";
    a["sound"] = "Gong";
    a["snooze_min"] = 7;
    store.alarms().push_back(a);
    start();
    app->open_form("odd");
    QApplication::processEvents();
    auto bars = chip_bars();
    // One bar for each of the five odd fields set above; with a missing bar the loop below would
    // check too little and still pass.
    ASSERT_EQ(bars.size(), 5u);
    for (ChipBar* bar : bars) {
        bool lit = false;
        for (const auto& o : bar->options)
            lit = lit || o.value == bar->value;
        EXPECT_FALSE(lit) << bar->value.dump();
    }
    app->editor().save_form();
    Json s = saved("odd");
    EXPECT_EQ(s["category"], "Gardening");
    EXPECT_EQ(s["priority"], "Urgent");
    EXPECT_EQ(s["repeat"], "Yearly");
    EXPECT_EQ(s["sound"], "Gong");
    EXPECT_EQ(s["snooze_min"], 7);
}

// Saving makes the alarm pending again: enabled is set, done is cleared, and the snooze and last
// ring are dropped, since they belong to the old date. Fields the form does not edit, such as
// gcal_key, completed_note and created, have to come through unchanged.
TEST_F(Editor, SavingLeavesAPendingAlarmAndKeepsOtherFields) {
    Json a = alarm_at("old", "2026-03-04", "08:00");
    a["enabled"] = false;
    a["done"] = true;
    a["snooze_until"] = "2026-03-04T08:05:00";
    a["last_fired"] = "2026-03-04T08:00:00";
    a["gcal_key"] = "uid-1|2026-03-04T08:00";
    a["completed_note"] = "went fine";
    a["location"] = "Room 4";
    a["details"] = "<b>bring</b> slides";
    store.alarms().push_back(a);
    start();
    app->open_form("old");
    QApplication::processEvents();
    EXPECT_TRUE(app->editor().current_form()->editing);
    EXPECT_EQ(app->editor().current_form()->date,
              year_month_day{2026y / March / 4}); // the stored date, not the snooze
    // set_day() counts from today, so 1 means the 6th although the record was on the 4th.
    app->editor().set_day(1);
    app->editor().location_entry()->setText("  Room 5 \n");
    app->editor().save_form();
    Json s = saved("old");
    EXPECT_EQ(s["date"], "2026-03-06");
    EXPECT_EQ(s["time"], "08:00");
    EXPECT_EQ(s["enabled"], true);
    EXPECT_EQ(s["done"], false);
    EXPECT_TRUE(s["snooze_until"].is_null());
    EXPECT_TRUE(s["last_fired"].is_null());
    EXPECT_EQ(s["gcal_key"], "uid-1|2026-03-04T08:00");
    EXPECT_EQ(s["completed_note"], "went fine");
    EXPECT_EQ(s["created"], a["created"]);
    EXPECT_EQ(s["location"], "Room 5");
    // From 09:05 on the 5th to 08:00 on the 6th is 22 hours and 55 minutes.
    EXPECT_TRUE(app->status_line().endsWith("Updated \u2022 alarm old  (rings in 22h 55m)"))
        << app->status_line().toStdString();
}

// Neither the date nor the time can be parsed, so the form falls back to the current minute,
// 09:05, without the ten minutes that a new alarm gets.
TEST_F(Editor, UnreadableDateOpensAtNow) {
    Json a = alarm_at("bad", "someday", "25:99");
    store.alarms().push_back(a);
    start();
    app->open_form("bad");
    QApplication::processEvents();
    EXPECT_EQ(app->editor().current_form()->date, year_month_day{2026y / March / 5});
    EXPECT_EQ(app->editor().current_form()->hour, 9);
    EXPECT_EQ(app->editor().current_form()->minute, 5);
}

// refresh() builds the page again with new widgets, so typed text and the wheel's position have to
// be carried over from the old ones. The hour moves from the proposed 9 to 10 while the minutes
// stay at 15.
TEST_F(Editor, TypedTextSurvivesARebuild) {
    start();
    app->open_form();
    QApplication::processEvents();
    app->editor().title_entry()->setText("Dentist");
    app->editor().location_entry()->setText("Main St 4");
    app->editor().details_box()->setPlainText("Bring the card");
    app->editor().time_wheel()->_move(0, 1);
    app->refresh(); // what a closing popup does
    QApplication::processEvents();
    EXPECT_EQ(app->editor().title_entry()->text(), "Dentist");
    EXPECT_EQ(app->editor().location_entry()->text(), "Main St 4");
    EXPECT_EQ(app->editor().details_box()->toPlainText(), "Bring the card");
    EXPECT_EQ(app->editor().time_wheel()->get(), (std::pair{10, 15}));
    // Title and location are the two line edits; details is a QPlainTextEdit and does not count.
    // Four would mean that the old page is still showing.
    EXPECT_EQ(visible<QLineEdit>().size(), 2u); // the old page is gone
}

// The form outlives the record it was opened from. Saving must not lose what the user sees, so it
// adds a record under a fresh id and says so in the status line.
TEST_F(Editor, AlarmRemovedMeanwhileIsSavedAsNew) {
    store.alarms().push_back(alarm_at("gone", "2026-03-07", "10:30"));
    start();
    app->open_form("gone");
    QApplication::processEvents();
    store.delete_alarm("gone");
    app->editor().save_form();
    ASSERT_EQ(store.alarms().size(), 1u);
    EXPECT_NE(store.alarms()[0]["id"], "gone");
    EXPECT_EQ(store.alarms()[0]["title"], "alarm gone");
    EXPECT_TRUE(app->status_line().contains("Saved as a new alarm (the old one was removed)"));
}

TEST_F(Editor, DeleteAsksAndRemoves) {
    store.alarms().push_back(alarm_at("d1", "2026-03-07", "10:30"));
    start();
    app->open_form("d1");
    QApplication::processEvents();
    answer = false;
    app->editor().delete_from_form();
    EXPECT_EQ(questions.back(), "Delete alarm|Delete \"alarm d1\"?");
    EXPECT_EQ(store.alarms().size(), 1u);
    answer = true;
    app->editor().delete_from_form();
    EXPECT_TRUE(store.alarms().empty());
    EXPECT_EQ(app->page_on_screen(), "alarms");
    EXPECT_TRUE(app->status_line().endsWith("Alarm deleted"));
}

// A ringing alarm has to be confirmed before anything else happens to it. The check is made at
// opening, at saving and at deleting, because an alarm can start ringing after its form was
// opened.
TEST_F(Editor, RingingAlarmCannotBeOpenedSavedOrDeleted) {
    store.alarms().push_back(alarm_at("r1", "2026-03-07", "10:30"));
    start();
    const std::string refused = "Alarm ringing|Confirm the ringing alarm first.";
    app->ringing_for_test().insert("r1");
    app->open_form("r1");
    QApplication::processEvents();
    EXPECT_FALSE(app->editor().current_form());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].toStdString(), refused);

    app->ringing_for_test().clear();
    app->open_form("r1");
    QApplication::processEvents();
    ASSERT_TRUE(app->editor().current_form());
    // Moves the form to the 8th, so that a save slipping through would show in the file, where the
    // 7th is expected.
    app->editor().step_day(1);
    app->ringing_for_test().insert("r1"); // it starts ringing while the editor is open
    app->editor().save_form();
    app->editor().delete_from_form();
    EXPECT_EQ(warnings.size(), 3u);
    // The refusal has to come before the delete question, so nothing was asked.
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(saved("r1")["date"], "2026-03-07");
}

TEST_F(Editor, RecordTextsShowAsPlainText) {
    Json a = alarm_at("h", "2026-03-07", "10:30");
    a["title"] = "<b>bold</b>";
    store.alarms().push_back(a);
    start();
    app->open_form("h");
    QApplication::processEvents();
    EXPECT_EQ(app->editor().title_entry()->text(), "<b>bold</b>");
    // QLabel guesses the format by default and would render a title like this one in bold, so the
    // labels on screen need to be set to plain text explicitly.
    for (QLabel* l : visible<QLabel>())
        EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();
}

// The preview and a ringing alarm share RINGER, so trying out a sound in the form must not silence
// the alarm that is due.
TEST_F(Editor, PreviewLeavesARingingAlarmAlone) {
    store.alarms().push_back(alarm_at("ring", "2026-03-05", "09:00"));
    start(); // it is due: the first tick rings it
    ASSERT_TRUE(app->ringing().count("ring"));
    ASSERT_TRUE(RINGER.alarm_ringing());
    app->open_form();
    QApplication::processEvents();
    app->editor().preview_sound();
    EXPECT_TRUE(RINGER.alarm_ringing());
}

} // namespace
} // namespace tw
