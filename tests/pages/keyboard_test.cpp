// The program with the keyboard alone: where Tab goes on the popup and the pages,
// and what Space, Enter and the arrows do there.
#include "controls/buttons.h"
#include "controls/chips.h"
#include "pages/notes.h"
#include "support/app_fixture.h"

#include <QLineEdit>
#include <QTest>
#include <set>

namespace tw {
namespace {

using Keyboard = test::AppFixture;

// What has focus, named for the table: an object name, else the accessible name.
QString focus_name() {
    // Qt reports a focus widget only while one of the program's windows is active, which is why
    // the tests activate a window and wait for it before they ask.
    QWidget* f = QApplication::focusWidget();
    if (!f)
        return "<none>";
    // The object name wins, so a widget that has both appears in the tables under its object name.
    return f->objectName().isEmpty() ? f->accessibleName() : f->objectName();
}

// Presses key on whatever has focus.
void press(int key, Qt::KeyboardModifiers mods = {}) {
    // A failed ASSERT leaves this function only, not the test that called it; the test runs on and
    // its next focus check fails as well.
    QWidget* f = QApplication::focusWidget();
    ASSERT_TRUE(f);
    QTest::keyClick(f, static_cast<Qt::Key>(key), mods);
    // A key may rebuild the page or move the focus through queued events, so these are handled
    // before the caller looks at the result.
    QApplication::processEvents();
}

// Gives null unless exactly one popup is open and it is an AlarmPopup, so callers also check that
// no second one came up.
AlarmPopup* only_popup(App& app) {
    return app.popups().size() == 1 ? qobject_cast<AlarmPopup*>(app.popups()[0]) : nullptr;
}

TEST_F(Keyboard, PopupTabOrderAndFocusMark) {
    store.alarms().push_back(alarm_at("p", "2026-03-05", "09:05"));
    start();
    AlarmPopup* p = only_popup(*app);
    ASSERT_TRUE(p);
    p->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(p));
    // Focus starts in the note, so typing goes there.
    EXPECT_EQ(focus_name(), "note");
    // Five presses go once round and end in the note again. Snooze appears twice because two
    // buttons share that object name.
    const QString forward[] = {"done", "snooze", "snooze", "silence", "note"};
    std::vector<QString> seen;
    for (size_t i = 0; i < std::size(forward); ++i) {
        press(Qt::Key_Tab);
        seen.push_back(focus_name());
    }
    EXPECT_EQ(seen, std::vector<QString>(std::begin(forward), std::end(forward)));
    press(Qt::Key_Backtab);
    EXPECT_EQ(focus_name(), "silence");

    // The focused button carries a TEAL ring that the unfocused one lacks.
    RButton* done = p->findChild<RButton*>("done");
    ASSERT_TRUE(done);
    // Draws the button into an image and counts the teal pixels along one row. The picture is
    // converted to RGB32 first, so that the pixel values read the same whatever format grab()
    // delivers.
    auto teal_ring = [&] {
        const QImage img = done->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int x = 0; x < img.width(); ++x) // the row just above the body
            n += qRed(img.pixel(x, 4)) < 80 && qGreen(img.pixel(x, 4)) > 180 && qBlue(img.pixel(x, 4)) > 170;
        return n;
    };
    // Focus is on silence at this point, so this is the count for the unfocused button. Comparing
    // against it, and not against zero, leaves out teal that the button shows anyway.
    const int without = teal_ring();
    done->setFocus(Qt::TabFocusReason);
    EXPECT_GT(teal_ring(), without + 20);
}

// Each key on each popup button, as a table: what it leaves in the record.
TEST_F(Keyboard, PopupButtonsAnswerSpaceAndEnter) {
    struct Case {
        const char* button;
        int nth; // which of the buttons with that name
        int key;
        const char* field;
        Json want;
    };
    // The clock stands at 09:05, so 09:10 is a snooze of five minutes and 09:20 one of fifteen.
    // Key_Return is the main key and Key_Enter the one on the number pad; Qt tells them apart, so
    // both are tried.
    const Case cases[] = {
        {"snooze", 0, Qt::Key_Space, "snooze_until", "2026-03-05T09:10:00"},
        {"snooze", 1, Qt::Key_Return, "snooze_until", "2026-03-05T09:20:00"},
        {"done", 0, Qt::Key_Enter, "done", true},
        {"done", 0, Qt::Key_Space, "done", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Every round gets an alarm with its own id, so the result of an earlier key cannot pass
        // for this one's.
        const std::string id = "k" + std::to_string(n++);
        store.alarms().push_back(alarm_at(id.c_str(), "2026-03-05", "09:05"));
        store.save();
        // The first round starts the program, which rings the due alarm. Later rounds run the
        // scheduler by hand. The clock never moves, so the alarms snoozed to 09:10 and 09:20 are
        // not due again and only the new one pops up.
        if (!app)
            start();
        else
            app->_scheduler();
        AlarmPopup* p = only_popup(*app);
        ASSERT_TRUE(p) << c.button;
        p->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(p));
        auto buttons = p->findChildren<RButton*>(c.button);
        // Guards the index below: there must be more buttons of that name than nth.
        ASSERT_GT(buttons.size(), c.nth);
        buttons[c.nth]->setFocus(Qt::TabFocusReason);
        press(c.key);
        EXPECT_EQ((*store.get(id))[c.field], c.want) << c.button << " " << c.key;
        EXPECT_TRUE(app->ringing().empty()) << c.button;
        // processEvents() does not carry out deferred deletes when no event loop is running, so
        // they are sent here by hand; a closed popup waiting for deletion must not linger into the
        // next round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

// The popup may only go away through its own buttons. The keys are sent both to the window and to
// the note field, since a key the field does not use travels up to its parents, and the warning
// text has to stay the same too.
TEST_F(Keyboard, EscapeCtrlWAndAltF4DoNothingOnThePopup) {
    store.alarms().push_back(alarm_at("p", "2026-03-05", "09:05"));
    start();
    AlarmPopup* p = only_popup(*app);
    ASSERT_TRUE(p);
    const QString warning = p->warning_text();
    for (QWidget* target : {static_cast<QWidget*>(p), static_cast<QWidget*>(p->note_entry)}) {
        QTest::keyClick(target, Qt::Key_Escape);
        QTest::keyClick(target, Qt::Key_W, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_F4, Qt::AltModifier);
    }
    QApplication::processEvents();
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->warning_text(), warning);
}

// The alarm is set for the next day so that no popup opens at the start and takes the focus away
// from the card.
TEST_F(Keyboard, AlarmCardTabOrderAndSwitch) {
    store.alarms().push_back(alarm_at("a", "2026-03-06", "10:00"));
    start();
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    auto sw = visible<Switch>("switch");
    ASSERT_EQ(sw.size(), 1u);
    sw[0]->setFocus(Qt::TabFocusReason);
    std::vector<QString> seen{focus_name()};
    for (int i = 0; i < 3; ++i) {
        press(Qt::Key_Tab);
        seen.push_back(focus_name());
    }
    EXPECT_EQ(seen, (std::vector<QString>{"switch", "edit", "test", "delete"}));
    sw[0]->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    EXPECT_EQ((*store.get("a"))["enabled"], false);
}

// Arrows move the focus and leave the setting alone; Space makes the choice. Starting on chip 0,
// two steps right and one left end on chip 1, and that chip's value has to be in the settings.
TEST_F(Keyboard, ChipsMoveWithArrowsAndPickWithSpace) {
    start();
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    app->show("settings");
    QApplication::processEvents();
    auto bars = visible<ChipBar>("chips:snooze_minutes");
    ASSERT_EQ(bars.size(), 1u);
    ChipBar* bar = bars[0];
    // The arrows reach index 2 below, so at least three chips are needed.
    ASSERT_GE(bar->chips.size(), 3u);
    bar->chips[0]->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), bar->chips[2]);
    press(Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), bar->chips[1]);
    press(Qt::Key_Space);
    EXPECT_EQ(store.settings()["snooze_minutes"], bar->chips[1]->value);
}

TEST_F(Keyboard, EditorWheelTurnsWithArrowsAndEnterSaves) {
    start();
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    app->open_form(std::string());
    QApplication::processEvents();
    ASSERT_TRUE(app->editor().time_wheel());
    // The starting time is read from the wheel, so the checks below do not depend on what a new
    // form proposes.
    const auto [h0, m0] = app->editor().time_wheel()->get();
    app->editor().time_wheel()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Down); // hour column: one hour on
    press(Qt::Key_Right);
    press(Qt::Key_Down); // minute column: one minute on
    press(Qt::Key_Down);
    const auto [h1, m1] = app->editor().time_wheel()->get();
    // Hours are compared on a twelve-hour dial: from 9 one step gives 10, and from 11 both sides
    // become 0. The minutes wrap at 60 in the same way, so 15 becomes 17 and 59 would become 1.
    EXPECT_EQ(((h0 % 12) + 1) % 12, h1 % 12);
    EXPECT_EQ((m0 + 2) % 60, m1);
    app->editor().title_entry()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(app->editor().title_entry(), "Dentist");
    // Return in the title field saves the form just as the save button would, hence the change to
    // the alarms page.
    press(Qt::Key_Return);
    EXPECT_EQ(app->page_on_screen(), "alarms");
    ASSERT_EQ(store.alarms().size(), 1u);
    EXPECT_EQ(store.alarms()[0]["title"], "Dentist");
}

// The date's arrows stay where they are whatever the date's width, and Page Up and
// Page Down on the date card move the date a week.
TEST_F(Keyboard, DateArrowsStayPutAndPageKeysMoveAWeek) {
    start();
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    app->open_form(std::string());
    QApplication::processEvents();
    EditorPage& ed = app->editor();
    // Searches again on every call, so no pointer is kept to a button that a rebuild has replaced.
    auto next_day = [&]() -> QWidget* {
        for (auto* b : root->findChildren<IconButton*>())
            if (b->isVisible() && b->accessibleName() == "Next day")
                return b;
        return nullptr;
    };
    ASSERT_TRUE(next_day());
    // Collects the distinct horizontal positions; a single entry at the end means the arrow never
    // moved. The ten steps run from 6 to 15 March and so pass every weekday name.
    std::set<int> xs;
    const auto first = ed.current_form()->date;
    for (int i = 0; i < 10; ++i) { // "Thursday, 05 March 2026" to "Wednesday, ..." and "Sunday, ..."
        ed.step_day(1);
        QApplication::processEvents();
        xs.insert(next_day()->mapTo(root.get(), QPoint(0, 0)).x());
    }
    EXPECT_EQ(xs.size(), 1u);
    ed.time_wheel()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_PageDown);
    press(Qt::Key_PageDown);
    press(Qt::Key_PageUp);
    // Ten single days, then two weeks forward and one back: 10 + 7 + 7 - 7 = 17. The keys are
    // pressed on the time wheel, so they have to reach the date from there.
    EXPECT_EQ(std::chrono::sys_days{ed.current_form()->date} - std::chrono::sys_days{first},
              std::chrono::days{17});
}

// The picked day is the grid's Tab stop; the arrows move the pick and the focus
// goes with it through the page's rebuild, into the next month too.
TEST_F(Keyboard, ArrowsMoveThePickedDayOnTheCalendar) {
    start();
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    app->show("calendar");
    QApplication::processEvents();
    // Gives null unless exactly one picked cell is visible, and looks it up afresh because each
    // move rebuilds the page.
    auto picked = [&]() -> QWidget* {
        auto cells = visible<QWidget>("picked_day");
        return cells.size() == 1 ? cells[0] : nullptr;
    };
    ASSERT_TRUE(picked());
    EXPECT_EQ(picked()->accessibleName(), "Thursday 5 March, no alarms");
    picked()->setFocus(Qt::TabFocusReason);
    // The pick goes from the 5th to the 6th, 13th, 12th and back to the 5th: sideways is a day, up
    // and down a week.
    const std::pair<int, const char*> moves[] = {{Qt::Key_Right, "Friday 6 March, no alarms"},
                                                 {Qt::Key_Down, "Friday 13 March, no alarms"},
                                                 {Qt::Key_Left, "Thursday 12 March, no alarms"},
                                                 {Qt::Key_Up, "Thursday 5 March, no alarms"}};
    for (auto [key, name] : moves) {
        press(key);
        QApplication::processEvents();
        ASSERT_TRUE(picked());
        EXPECT_EQ(QApplication::focusWidget(), picked()) << name;
        EXPECT_EQ(picked()->accessibleName(), name);
    }
    // Four weeks on from 5 March is 28 days. March has 31, so the pick lands on 2 April and the
    // page has to change month while keeping the focus.
    for (int i = 0; i < 4; ++i)
        press(Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), picked());
    EXPECT_EQ(picked()->accessibleName(), "Thursday 2 April, no alarms");
}

// The desktop's usual shortcuts on the main window; Ctrl+Q asks before quitting.
TEST_F(Keyboard, ShortcutsOpenThePagesAndAskBeforeQuitting) {
    start();
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    // Each entry names another page than the one before it, so every shortcut has to cause a real
    // change; alarms comes last for that reason.
    const std::pair<int, const char*> tabs[] = {
        {Qt::Key_3, "notes"}, {Qt::Key_5, "settings"}, {Qt::Key_2, "calendar"}, {Qt::Key_1, "alarms"}};
    for (auto [key, page] : tabs) {
        QTest::keyClick(root.get(), static_cast<Qt::Key>(key), Qt::ControlModifier);
        EXPECT_EQ(app->page_on_screen(), page);
    }
    QTest::keyClick(root.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(app->page_on_screen(), "form");
    // Keeps the question open so that the test can look at it first and then answer No itself.
    hold_questions = true;
    QTest::keyClick(root.get(), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].startsWith("Close Tockwell|Close the app completely?"));
    open_questions[0](false); // No: still running
    EXPECT_FALSE(app->quitting());
}

} // namespace
} // namespace tw
