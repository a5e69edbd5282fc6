/*
 * Rings alarm popups in a running App and checks what they show, how they blink, which of several
 * holds the sound, and how confirming, snoozing or quitting ends them. Some tests store a due
 * record and let start() open its popup; others start first and build an AlarmPopup themselves.
 * Results are read from the popup, the App's popups() and ringing(), the global RINGER and the
 * saved data.json. Calling _blink() and _tick() directly gives exact phases and times without
 * waiting for a timer.
 */
#include "controls/buttons.h"
#include "look/colour.h"
#include "look/palette.h"
#include "look/vector_glass.h"
#include "support/app_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QThread>

namespace tw {
namespace {

class Popup : public test::AppFixture {
protected:
    // Starts the App with one alarm due now; returns its popup.
    AlarmPopup* ring(Json a) {
        // The record has to be in the store before start(), which opens the popups for whatever is
        // due by then.
        store.alarms().push_back(std::move(a));
        start();
        // An EXPECT, because ASSERT needs a function returning void. With no popup the caller gets
        // null and has to check it.
        EXPECT_EQ(app->popups().size(), 1u);
        return app->popups().empty() ? nullptr : qobject_cast<AlarmPopup*>(app->popups()[0]);
    }
    // Due at exactly the fixture's clock time, so it rings at once and is not late. The fixed
    // creation time gives the "Set on 02 Jan 2026, 08:30 AM" text.
    Json due(const char* id = "p") {
        Json a = alarm_at(id, "2026-03-05", "09:05");
        a["created"] = "2026-01-02T08:30:00";
        return a;
    }
    static QString text(QWidget* p, const char* name) {
        auto* l = p->findChild<QLabel*>(name);
        // A missing label gives a text of its own, so a comparison fails with a readable message
        // and is not mistaken for an empty label.
        return l ? l->text() : "<none>";
    }
    static std::vector<QString> button_texts(AlarmPopup* p) {
        std::vector<QString> out;
        for (RButton* b : p->buttons)
            out.push_back(b->text);
        return out;
    }
    // Reads the colour set in the palette, not painted pixels. QColor::name() gives lower-case
    // "#rrggbb", so the expected colours are written that way.
    static std::string bg(QWidget* w) { return w->palette().color(QPalette::Window).name().toStdString(); }
    static std::string fg(QWidget* w) {
        return w->palette().color(QPalette::WindowText).name().toStdString();
    }
};

TEST_F(Popup, ShowsTheAlarm) {
    Json a = due();
    a["priority"] = "High";
    a["category"] = "Meeting";
    a["repeat"] = "Weekly";
    a["location"] = "Room 4";
    // Markup in a title must appear letter by letter. Qt's automatic text format would take this
    // for rich text and show a bold word, hence the check for PlainText below.
    a["title"] = "<b>Standup</b>";
    AlarmPopup* p = ring(a);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->windowTitle(), "Tockwell - <b>Standup</b>");
    EXPECT_EQ(text(p, "head"), "TOCKWELL");
    EXPECT_EQ(text(p, "time12"), "9:05 AM");
    EXPECT_EQ(text(p, "time24"), "   /   09:05");
    EXPECT_EQ(text(p, "date"), "Thursday, 05 March 2026");
    EXPECT_EQ(p->title_lbl->text(), "<b>Standup</b>");
    EXPECT_EQ(p->title_lbl->textFormat(), Qt::PlainText);
    EXPECT_EQ(text(p, "location"), "\u25CE  Room 4");
    EXPECT_EQ(text(p, "details"), "(no extra details added)");
    EXPECT_EQ(p->pending_lbl->text(), "Set on 02 Jan 2026, 08:30 AM");
    std::vector<QString> chips;
    for (QLabel* c : p->findChildren<QLabel*>("chip"))
        chips.push_back(c->text());
    // Category and repeat get a chip; the priority has none, although it is set here.
    EXPECT_EQ(chips, (std::vector<QString>{"  \u25A3  Meeting  ", "  \u21BA Weekly  "}));
    EXPECT_EQ(button_texts(p), (std::vector<QString>{"\u2713   MARK AS DONE", "Snooze 5 min", "Snooze 15 min",
                                                     "Silence sound"}));
    EXPECT_EQ(p->warning_text(), "This window will not close until you confirm the task.");
    EXPECT_TRUE(p->isFullScreen());
    EXPECT_TRUE(p->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(RINGER.busy());

    // 75 seconds make "1m 15s". The pending part was absent while no time had passed, and _tick()
    // adds it without waiting for the popup's timer.
    clock.advance(std::chrono::seconds(75));
    p->_tick();
    EXPECT_EQ(p->pending_lbl->text(), "Set on 02 Jan 2026, 08:30 AM   \u2022   Pending for 1m 15s");
}

TEST_F(Popup, PriorityGivesColourPeriodAndBlinkPhases) {
    start();
    struct Case {
        const char* priority;
        const char* colour;
        int ms;
        const char* off_bg;
        const char* off_title;
    };
    // The off background is the priority colour times 0.16, cut to whole numbers: #5aa9ff is 90,
    // 169, 255, which gives 14, 27, 40, or #0e1b28. The off title matches a factor of 1.3 capped
    // at 255: 117, 219, 255, or #75dbff. The last two cases, a missing and an unknown priority,
    // get the look of High.
    for (const Case& c : {Case{"Normal", "#5aa9ff", 700, "#0e1b28", "#75dbff"},
                          Case{"High", "#ff9f2f", 470, "#281907", "#ffce3d"},
                          Case{"Critical", "#ff5f5f", 250, "#280f0f", "#ff7b7b"},
                          Case{"", "#ff9f2f", 470, "#281907", "#ffce3d"},
                          Case{"Urgent", "#ff9f2f", 470, "#281907", "#ffce3d"}}) {
        SCOPED_TRACE(c.priority);
        Json a = due();
        if (*c.priority)
            a["priority"] = c.priority;
        else
            a.erase("priority");
        AlarmPopup p(*app, a, true);
        EXPECT_EQ(p.pri, c.colour);
        EXPECT_EQ(p.blink_ms, c.ms);
        // Built in the on phase; the first blink keeps it, the second turns it off.
        EXPECT_EQ(bg(p.outer), c.colour);
        p._blink();
        EXPECT_TRUE(p._blink_on);
        EXPECT_EQ(bg(p.outer), c.colour);
        EXPECT_EQ(fg(p.head_lbl), c.colour);
        EXPECT_EQ(fg(p.warn_lbl), c.colour);
        EXPECT_EQ(fg(p.title_lbl), TEXT);
        p._blink();
        // Frame and body trade places: in the on phase the frame has the priority colour around a
        // BG_DEEP body, in the off phase the frame is BG_DEEP and the body takes the dim colour.
        EXPECT_EQ(bg(p.outer), BG_DEEP);
        EXPECT_EQ(fg(p.head_lbl), TEXT);
        EXPECT_EQ(fg(p.warn_lbl), MUTED);
        EXPECT_EQ(fg(p.title_lbl), c.off_title);
        // Fixes how many body widgets change colour. A widget added to the blinking body changes
        // this number, and the corner test below also indexes into the list.
        ASSERT_EQ(p._flash.size(), 8u);
        for (QWidget* w : p._flash)
            EXPECT_EQ(bg(w), c.off_bg);
        EXPECT_EQ(bg(p.title_lbl), c.off_bg);
        EXPECT_EQ(bg(p.head_lbl), c.off_bg);
        // Chips, the details card's texts and the entry keep their colours.
        for (QLabel* chip : p.findChildren<QLabel*>("chip"))
            EXPECT_NE(bg(chip), c.off_bg);
        // The details card has a fill of its own, and the pending label on it must keep that fill
        // in the off phase.
        EXPECT_EQ(bg(p.pending_lbl), "#131c22");
        p._blink();
        EXPECT_EQ(bg(p.outer), c.colour);
        for (QWidget* w : p._flash)
            EXPECT_EQ(bg(w), BG_DEEP);
        p._silence();
    }
}

TEST_F(Popup, BlinksOnItsOwnTimer) {
    Json a = due();
    // Critical has the shortest period, 250 ms, so the off phase comes about 120 + 250 = 370 ms
    // after the popup opens.
    a["priority"] = "Critical";
    AlarmPopup* p = ring(a);
    // First blink at 120 ms (on), the next one period later (off).
    EXPECT_TRUE(wait_until([&] { return p->_blink_on; }));
    EXPECT_TRUE(wait_until([&] { return !p->_blink_on; }));
    EXPECT_EQ(bg(p->outer), BG_DEEP);
}

TEST_F(Popup, SnoozeButtonsFollowTheRecord) {
    start();
    // A null in a case means that the key is erased from the record, not stored as null.
    struct Case {
        Json snooze_on, snooze_min;
        std::vector<QString> buttons;
    };
    // The first snooze button follows snooze_min and the second is fixed at 15 minutes, so a
    // record with 15 shows the same text twice. Switching snooze off removes both, and missing
    // keys act like on with 5 minutes.
    const std::vector<Case> cases{
        {false, 5, {"\u2713   MARK AS DONE", "Silence sound"}},
        {true, 15, {"\u2713   MARK AS DONE", "Snooze 15 min", "Snooze 15 min", "Silence sound"}},
        {nullptr, nullptr, {"\u2713   MARK AS DONE", "Snooze 5 min", "Snooze 15 min", "Silence sound"}},
    };
    for (const auto& c : cases) {
        Json a = due();
        if (c.snooze_on.is_null())
            a.erase("snooze_on");
        else
            a["snooze_on"] = c.snooze_on;
        if (c.snooze_min.is_null())
            a.erase("snooze_min");
        else
            a["snooze_min"] = c.snooze_min;
        AlarmPopup p(*app, a, true);
        EXPECT_EQ(button_texts(&p), c.buttons);
    }
}

TEST_F(Popup, RefusesEveryOrdinaryClose) {
    AlarmPopup* p = ring(due());
    // close() returns false when the widget refuses its close event.
    EXPECT_FALSE(p->close());
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->warning_text(), "Nope \u2014 press MARK AS DONE, or snooze.");
    QTest::keyClick(p, Qt::Key_Escape);
    QTest::keyClick(p, Qt::Key_W, Qt::ControlModifier);
    // The note entry gets its own Escape, since a key pressed there reaches the entry before the
    // window.
    QTest::keyClick(p->note_entry, Qt::Key_Escape);
    QTest::keyClick(p, Qt::Key_F4, Qt::AltModifier);
    // Lets a close that was merely queued take effect before the popup is checked.
    QApplication::processEvents();
    EXPECT_TRUE(p->isVisible());
    EXPECT_TRUE(p->_alive);
    // Minimised, it comes back full-screen.
    p->showMinimized();
    EXPECT_TRUE(wait_until([&] { return !p->isMinimized(); }));
    EXPECT_TRUE(p->isFullScreen());
}

TEST_F(Popup, WindowedWhenFullscreenIsOff) {
    // Set before start(), because the popup is already open when ring() returns.
    store.settings()["fullscreen"] = false;
    AlarmPopup* p = ring(due());
    EXPECT_FALSE(p->isFullScreen());
    EXPECT_EQ(p->size(), QSize(1000, 680));
    EXPECT_EQ(p->pos(), QPoint(80, 50));
}

TEST_F(Popup, SilenceThenDoneWithNote) {
    Json a = due();
    a["completed_note"] = "earlier";
    a["repeat"] = "Daily";
    AlarmPopup* p = ring(a);
    p->_silence();
    // A second press must change nothing: the sound stays off and the button keeps its text.
    p->_silence();
    EXPECT_FALSE(RINGER.busy());
    EXPECT_EQ(p->mute_btn->text, "Sound silenced");
    // The fixture answers the confirm question with this value. A "no" must leave the popup open
    // and silent.
    answer = false;
    p->_done();
    EXPECT_EQ(questions.back(), "Confirm|Confirm that this is really done?\n\nalarm p");
    EXPECT_TRUE(p->_alive);
    EXPECT_FALSE(RINGER.busy()); // no sound restarted
    answer = true;
    p->note_entry->setText("  took it  ");
    p->_done();
    // Read back from the file, so this proves that the change was saved and not just made in
    // memory.
    const Json saved = Json::parse(test::read_file(dir / "data.json"))["alarms"][0];
    EXPECT_EQ(saved["completed_note"], "took it");
    // A daily alarm is not finished by confirming it: its date moves on one day, while last_fired
    // keeps the moment of this ring.
    EXPECT_EQ(saved["date"], "2026-03-06");
    EXPECT_EQ(saved["last_fired"], "2026-03-05T09:05:00");
    EXPECT_TRUE(app->status_line().endsWith("Completed \u2022 alarm p"));
    EXPECT_TRUE(app->ringing().empty());
}

TEST_F(Popup, EmptyNoteKeepsTheEarlierOne) {
    Json a = due();
    a["completed_note"] = "earlier";
    AlarmPopup* p = ring(a);
    p->_done();
    const Json saved = Json::parse(test::read_file(dir / "data.json"))["alarms"][0];
    EXPECT_EQ(saved["completed_note"], "earlier");
    // Without a repeat, confirming ends the alarm: it is marked done and switched off, and its
    // date stays.
    EXPECT_EQ(saved["done"], true);
    EXPECT_EQ(saved["enabled"], false);
    EXPECT_EQ(saved["date"], "2026-03-05");
}

// Several alarms at once: the newest is on top and plays; the sound goes on while
// any popup still rings unsilenced; each says where it stands.
TEST_F(Popup, SeveralPopupsKeepRingingUntilEachIsAnswered) {
    Json one = due("one"), two = due("two"), three = due("three");
    one["sound"] = "Bell";
    two["sound"] = "Chime";
    three["sound"] = "Beeps";
    for (Json* a : {&one, &two, &three})
        store.alarms().push_back(*a);
    start();
    ASSERT_EQ(app->popups().size(), 3u);
    // popups() runs from oldest to newest, in the order the records were stored, so index 2 is the
    // one on top.
    auto at = [&](size_t i) { return qobject_cast<AlarmPopup*>(app->popups()[i]); };
    AlarmPopup *first = at(0), *second = at(1), *third = at(2);
    EXPECT_EQ(RINGER.sound(), "Beeps");
    EXPECT_EQ((std::vector<bool>{first->on_top(), second->on_top(), third->on_top()}),
              (std::vector<bool>{false, false, true}));
    // Positions count from the top down: of three popups, index 2 is "1 of 3" and index 0 is "3 of
    // 3".
    EXPECT_EQ(text(third, "count"), "1 of 3");
    EXPECT_EQ(text(first, "count"), "3 of 3");
    EXPECT_TRUE(third->findChild<QLabel*>("count")->isVisibleTo(third));

    // Silencing the top one hands the ringer to the next still ringing.
    third->_silence();
    EXPECT_TRUE(RINGER.alarm_ringing());
    EXPECT_EQ(RINGER.sound(), "Chime");
    // Closing the one that plays: the most recent still ringing goes on.
    second->_snooze(5);
    EXPECT_TRUE(RINGER.alarm_ringing());
    EXPECT_EQ(RINGER.sound(), "Bell");
    EXPECT_EQ(app->ringing(), (std::set<std::string>{"one", "three"}));
    // The silenced one is still on top; the count follows.
    EXPECT_TRUE(third->on_top());
    EXPECT_FALSE(first->on_top());
    EXPECT_EQ(text(third, "count"), "1 of 2");
    EXPECT_EQ(text(first, "count"), "2 of 2");
    // Closing the silenced top popup leaves the sound of the other alone.
    third->_snooze(5);
    EXPECT_EQ(RINGER.sound(), "Bell");
    EXPECT_TRUE(RINGER.alarm_ringing());
    EXPECT_TRUE(first->on_top());
    // A single popup needs no count. isVisibleTo() asks about the label's own hidden state,
    // whether or not the window itself is showing.
    EXPECT_FALSE(first->findChild<QLabel*>("count")->isVisibleTo(first));
    first->_snooze(5);
    EXPECT_FALSE(RINGER.busy());
    EXPECT_TRUE(app->ringing().empty());
}

TEST_F(Popup, OneConfirmQuestionAtATime) {
    // Keeps questions open as callbacks in open_questions, so the test decides when each is
    // answered. Three presses in between must ask just once.
    hold_questions = true;
    AlarmPopup* p = ring(due());
    ASSERT_TRUE(p);
    p->_done();
    p->_done();
    p->_done();
    ASSERT_EQ(open_questions.size(), 1u);
    open_questions[0](false);
    EXPECT_TRUE(p->_alive);
    p->_done(); // answered: a new question may come
    ASSERT_EQ(open_questions.size(), 2u);
    open_questions[1](true);
    // The popup is still read here after it has closed, so it must outlive the call that answers
    // its question.
    EXPECT_FALSE(p->_alive);
}

TEST_F(Popup, LateRingSaysWhenItWasDue) {
    Json a = due("late");
    a["date"] = "2026-03-02";
    a["time"] = "07:00";
    store.alarms().push_back(a);
    Json on_time = due("now");
    store.alarms().push_back(on_time);
    start();
    ASSERT_EQ(app->popups().size(), 2u);
    // From 2 March 07:00 to 5 March 09:05 is 3 days, 2 hours and 5 minutes; the minutes are
    // dropped.
    EXPECT_EQ(text(app->popups()[0], "late"), "Due Mon 2 Mar, 7:00 AM \u2014 3d 2h late");
    EXPECT_EQ(app->popups()[1]->findChild<QLabel*>("late"), nullptr);
    // The pending line stays as it was.
    EXPECT_EQ(qobject_cast<AlarmPopup*>(app->popups()[0])->pending_lbl->text(),
              "Set on 02 Jan 2026, 08:30 AM");
}

TEST_F(Popup, QuitClosesItAnyway) {
    AlarmPopup* p = ring(due());
    // Turns null if quitting deletes the popup, so the check accepts either a deleted popup or a
    // hidden one.
    QPointer<AlarmPopup> guard(p);
    app->really_quit();
    QApplication::processEvents();
    EXPECT_TRUE(!guard || !guard->isVisible());
}

// In the off phase the body around the details card and MARK AS DONE turns to the
// dim priority colour, their rounded corners included; their own fill stays.
TEST_F(Popup, OffPhaseLeavesTheCardAndButtonsOnTheirOwnColour) {
    start();
    AlarmPopup p(*app, due(), true);
    p.resize(1200, 900);
    p.show();
    QApplication::processEvents();
    auto* card = p.findChild<QWidget*>("details_card");
    ASSERT_TRUE(card);
    RButton* done = p.buttons.at(0);
    // Samples painted pixels: two corners of the card, then the corner and the centre of the
    // button. Both are rounded, so a corner pixel lies outside the fill and shows what is painted
    // around it.
    const auto look = [&] {
        QImage img = p.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect c(card->mapTo(&p, QPoint(0, 0)), card->size());
        const QRect d(done->mapTo(&p, QPoint(0, 0)), done->size());
        const auto at = [&](QPoint pt) { return QColor(img.pixel(pt)).name().toStdString(); };
        return std::tuple{at(c.topLeft()), at(c.bottomRight()), at(d.topLeft()), at(d.center())};
    };
    // The popup's own timer may flip the phase whenever events run: step to the
    // wanted phase right before each look.
    const auto to_phase = [&](bool want) {
        p._blink();
        if (p._blink_on != want)
            p._blink();
    };
    // A look in the wanted phase once the pictures have settled (two alike in a row).
    const auto settled = [&](bool want) {
        // The comma operator sets the phase first and then stores the look.
        auto last = (to_phase(want), look());
        for (int i = 0; i < 100; ++i) {
            QApplication::processEvents();
            QThread::msleep(10);
            // The events just run may have included the popup's own blink, so the phase is set
            // again before the next picture.
            to_phase(want);
            auto now = look();
            if (now == last)
                break;
            last = std::move(now);
        }
        // After 100 rounds without two equal pictures the latest one is returned, and the checks
        // below judge that.
        return last;
    };
    const auto on = settled(true);
    // Taken second, so the popup is still in the off phase for the two ASSERTs that follow.
    const auto off = settled(false);
    ASSERT_FALSE(p._blink_on);
    ASSERT_EQ(bg(p._flash[2]), shade(p.pri, 0.16));
    const std::string dim = shade(p.pri, 0.16);
    EXPECT_EQ(std::get<0>(off), dim);
    EXPECT_EQ(std::get<1>(off), dim);
    EXPECT_EQ(std::get<2>(off), dim);
    EXPECT_EQ(std::get<0>(on), BG_DEEP);
    EXPECT_EQ(std::get<2>(on), BG_DEEP);
    EXPECT_EQ(std::get<3>(off), std::get<3>(on)); // the button's own fill
    p._silence();
}

} // namespace
} // namespace tw
