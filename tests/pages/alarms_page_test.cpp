/*
 * Drives the alarms page through the real app and checks its cards, chips, empty state, batch
 * building and card actions. Most tests fill the store first and then call start(), because the
 * page is built from what the store holds. Actions are run through the page's methods or by mouse
 * clicks, and results are read back from the widgets, the store, the status line or data.json. The
 * fixture's clock stands at 2026-03-05 09:05, which the countdowns and overdue cases depend on.
 * Redraws may come later than the action, so several checks process events or wait before they
 * look.
 */
#include "controls/buttons.h"
#include "controls/scroll_area.h"
#include "look/backdrop.h"
#include "look/palette.h"
#include "pages/alarms.h"
#include "pages/shell.h"
#include "support/app_fixture.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace tw {
namespace {

using AlarmsPage = test::AppFixture;

// Texts of one card's labels by object name.
QString card_text(QWidget* root, const std::string& id, const char* name) {
    // isVisibleTo asks whether the card would show if root did, so hidden cards that are still
    // children of root are skipped.
    for (QWidget* card : root->findChildren<QWidget*>("alarm_card"))
        if (card->property("alarm_id").toString().toStdString() == id && card->isVisibleTo(root))
            if (auto* l = card->findChild<QLabel*>(name))
                return l->text();
    // A marker that differs from an empty label: the unreadable alarm's date label is expected to
    // exist and hold "".
    return "<none>";
}

// Lists ids in the order of the object tree, not by position on screen, so it matches the page
// order as long as cards are added to their parent from top to bottom.
std::vector<std::string> card_order(QWidget* root) {
    std::vector<std::string> out;
    for (QWidget* card : root->findChildren<QWidget*>("alarm_card"))
        if (card->isVisibleTo(root))
            out.push_back(card->property("alarm_id").toString().toStdString());
    return out;
}

TEST_F(AlarmsPage, CardsShowTheirCases) {
    store.alarms().push_back(alarm_at("soon", "2026-03-05", "11:35"));
    // Has the right shape but names month 13 and hour 25, so parsing must fail. The card then
    // shows dashes and "paused" instead of a countdown.
    Json bad = alarm_at("bad", "2026-13-45", "25:99");
    store.alarms().push_back(bad);
    Json snoozed = alarm_at("snoozed", "2026-03-05", "08:00");
    // From 09:05:00 to 09:08:20 is 200 seconds, hence "rings in 3m 20s". The card still shows
    // 08:00 and is sorted by it: it comes before "late" at 08:30, although the snooze ends after
    // that.
    snoozed["snooze_until"] = "2026-03-05T09:08:20";
    snoozed["last_fired"] = "2026-03-05T08:00:00";
    store.alarms().push_back(snoozed);
    Json off = alarm_at("off", "2026-03-04", "07:00");
    off["enabled"] = false;
    store.alarms().push_back(off);
    Json done = alarm_at("done", "2026-03-01", "07:00");
    done["enabled"] = false;
    // Both this alarm and "off" are disabled; the done flag is what turns "paused" into "✓ done".
    // Among the off ones it sorts first because 1 March is before 4 March.
    done["done"] = true;
    done["completed_note"] = "called back";
    store.alarms().push_back(done);
    store.alarms().push_back(alarm_at("late", "2026-03-05", "08:30"));
    start();
    // The overdue one rang at the first tick; its card still reads overdue.
    ASSERT_EQ(app->ringing(), std::set<std::string>{"late"});

    struct Case {
        std::string id, time12, time24, date, countdown;
    };
    const Case cases[] = {
        {"soon", "11:35 AM", "   /   11:35", "    Thu, 05 Mar 2026", "rings in 2h 30m"},
        {"bad", "--:--", "   /   --:--", "", "paused"},
        {"snoozed", "8:00 AM", "   /   08:00", "    Thu, 05 Mar 2026", "rings in 3m 20s"},
        {"off", "7:00 AM", "   /   07:00", "    Wed, 04 Mar 2026", "paused"},
        {"done", "7:00 AM", "   /   07:00", "    Sun, 01 Mar 2026", "\u2713 done"},
        {"late", "8:30 AM", "   /   08:30", "    Thu, 05 Mar 2026", "overdue"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(card_text(root.get(), c.id, "time12"), QString::fromStdString(c.time12));
        EXPECT_EQ(card_text(root.get(), c.id, "time24"), QString::fromStdString(c.time24));
        EXPECT_EQ(card_text(root.get(), c.id, "date"), QString::fromStdString(c.date));
        EXPECT_EQ(card_text(root.get(), c.id, "countdown"), QString::fromStdString(c.countdown));
    }
    // On before off; by time; the unreadable one last among the on ones.
    EXPECT_EQ(card_order(root.get()),
              (std::vector<std::string>{"snoozed", "late", "soon", "bad", "done", "off"}));
    EXPECT_EQ(card_text(root.get(), "done", "completed_note"), "\u2713 called back");
}

TEST_F(AlarmsPage, TitleCountsAndEmptyState) {
    start();
    EXPECT_EQ(visible<QWidget>("alarm_card").size(), 0u);
    // The size is asserted first so that a missing button ends the test here instead of indexing
    // an empty vector below.
    ASSERT_EQ(visible<RButton>("empty_button").size(), 1u);
    EXPECT_EQ(visible<RButton>("empty_button")[0]->text, "\uFF0B  Create alarm");
    ASSERT_EQ(visible<RButton>("page_button").size(), 1u);
    EXPECT_EQ(visible<RButton>("page_button")[0]->text, "\uFF0B  New Alarm");
    EXPECT_EQ(alarms_in_page_order(store.alarms()).size(), 0u);
}

// The empty state stands on the window's backdrop, around its button too, not on
// a flat block of the page colour.
TEST_F(AlarmsPage, EmptyStateShowsTheBackdropAroundItsButton) {
    start();
    RButton* b = visible<RButton>("empty_button").at(0);
    // Mapped to root's coordinates, because the window grab and the backdrop image both start at
    // root's top left corner.
    const QPoint c = b->mapTo(root.get(), b->rect().center());
    // Half the button's size plus a margin puts each point just outside it: 30 pixels to the left
    // and right, 6 above and below.
    const std::vector<QPoint> around = {
        c - QPoint(b->width() / 2 + 30, 0), c + QPoint(b->width() / 2 + 30, 0),
        c - QPoint(0, b->height() / 2 + 6), c + QPoint(0, b->height() / 2 + 6)};
    // Both images are converted to RGB32, so that the pixel values compare as plain colours
    // whatever format each one came in.
    QImage shot, back;
    // The page's backdrop arrives shortly after the page itself.
    wait_until([&] {
        QApplication::processEvents();
        back = BACKDROP.image_for(root->width(), root->height(), root->devicePixelRatioF())
                   .convertToFormat(QImage::Format_RGB32);
        // A null image means there is no backdrop for this size yet, so the wait goes on.
        if (back.isNull())
            return false;
        shot = root->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return std::all_of(around.begin(), around.end(),
                           [&](const QPoint& at) { return shot.pixel(at) == back.pixel(at); });
    });
    // The result of the wait is not checked. If it times out, the checks below name the points
    // that differ and their colours.
    ASSERT_FALSE(back.isNull());
    for (const QPoint& at : around) {
        EXPECT_EQ(QColor(shot.pixel(at)), QColor(back.pixel(at))) << at.x() << "," << at.y();
        EXPECT_NE(QColor(shot.pixel(at)), QColor(BG)) << at.x() << "," << at.y();
    }
}

// The limit is inclusive: 150 characters pass unchanged, while 151 give the first 150 followed by
// three dots.
TEST_F(AlarmsPage, DetailsAreCutAfter150Characters) {
    const std::string c150(150, 'x');
    EXPECT_EQ(details_text(c150), QString::fromStdString(c150));
    EXPECT_EQ(details_text(c150 + "y"), QString::fromStdString(c150) + "...");
    // Characters, not bytes: 150 accented letters stay whole.
    std::string e150;
    // Each letter takes two bytes in UTF-8, so this is 300 bytes but 150 characters. A cut by
    // bytes would halve the text.
    for (int i = 0; i < 150; ++i)
        e150 += "\u00e9";
    EXPECT_EQ(details_text(e150).size(), 150);
    // Blanks at the ends go, and each line break, whether \n or \r\n, ends up as two spaces, which
    // keeps the text on one line.
    EXPECT_EQ(details_text("  one\ntwo\r\nthree  "), "one  two  three");
}

TEST_F(AlarmsPage, ChipsByKind) {
    Json a = alarm_at("a", "2026-03-06", "10:00", "Daily");
    a["category"] = "Medicine";
    a["priority"] = "Critical";
    a["snooze_min"] = 10;
    // Covers the fallbacks: an unknown category keeps its name but gets the diamond and the grey,
    // a missing priority reads as Normal, and gcal_key adds the source chip at the end.
    Json imported = alarm_at("g", "2026-03-06", "10:00");
    imported["gcal_key"] = "uid@x|2026-03-06T10:00";
    imported["category"] = "Strange";
    imported.erase("priority");
    imported["snooze_on"] = false;
    Json from_note = alarm_at("n", "2026-03-06", "10:00");
    from_note["note_id"] = "abc123def0";
    from_note.erase("category");
    // Joins each chip's text and colour into one string, so that a single comparison covers
    // wording, colour and order.
    auto texts = [](const Json& x) {
        std::vector<std::string> out;
        for (auto& [t, c] : card_chips(x))
            out.push_back(t.toStdString() + "=" + c);
        return out;
    };
    EXPECT_EQ(texts(a), (std::vector<std::string>{"\u271A Medicine=#ff77b7", "Critical=#ff5f5f",
                                                  "\u21BA Daily=#7e939a", "snooze 10m=#7e939a"}));
    EXPECT_EQ(texts(imported), (std::vector<std::string>{"\u25C6 Strange=#7e939a", "Normal=#5aa9ff",
                                                         "no snooze=#7e939a", "Google Calendar=#5aa9ff"}));
    EXPECT_EQ(texts(from_note).back(), "from note=#e8c39e");
    EXPECT_EQ(texts(from_note).front(), "\u25C6 Other=#7e939a");
}

TEST_F(AlarmsPage, ALongListBuildsItsCardsAsTheViewNearsTheirEnd) {
    // Two batches and five more, so that one batch cannot hold them and the last one is only
    // partly filled.
    const int n = static_cast<int>(ALARM_CARD_BATCH) * 2 + 5;
    for (int i = 0; i < n; ++i) {
        char date[16];
        // Day stays within 1 to 28 and the hour grows every 28 alarms: i = 30 gives 3 April,
        // 01:30. Alarm 28 falls on 1 April and so sorts before alarm 1 on 2 April, which makes
        // page order differ from insertion order.
        std::snprintf(date, sizeof date, "2026-04-%02d", 1 + i % 28);
        char time[8];
        std::snprintf(time, sizeof time, "%02d:%02d", i / 28, i % 60);
        store.alarms().push_back(alarm_at(("c" + std::to_string(i)).c_str(), date, time));
    }
    start();
    QApplication::processEvents();
    // The first batch fills the window (a taller window takes more at once).
    const size_t first = card_order(root.get()).size();
    EXPECT_GE(first, ALARM_CARD_BATCH);
    EXPECT_LT(first, static_cast<size_t>(n));
    // Without a scroll range, setting the bar to its maximum would change nothing and no further
    // batch would be asked for.
    ASSERT_GT(app->shell()->scroll()->bar->maximum(), 0);
    // Scrolling to the end of what is built builds the next batch, in page order.
    auto to_end = [&] {
        // The maximum is read again on each call because it grows with the cards built since the
        // last one.
        app->shell()->scroll()->bar->setValue(app->shell()->scroll()->bar->maximum());
        QApplication::processEvents();
    };
    to_end();
    EXPECT_EQ(card_order(root.get()).size(), first + ALARM_CARD_BATCH);
    // Twenty rounds at most, so that a page which stops building fails the comparison below
    // instead of looping forever.
    for (int i = 0; i < 20 && card_order(root.get()).size() < static_cast<size_t>(n); ++i)
        to_end();
    std::vector<std::string> want;
    for (const Json* a : alarms_in_page_order(store.alarms()))
        want.push_back(text_of(*a, "id").value_or(""));
    EXPECT_EQ(card_order(root.get()), want);
}

// A window taller than the first batch builds on until the view can scroll.
TEST_F(AlarmsPage, ATallWindowFillsItselfWithCards) {
    // Six batches are meant to be more than 4000 pixels of window can take, so the test can tell
    // filling the view from building the whole list.
    const int n = static_cast<int>(ALARM_CARD_BATCH) * 6;
    for (int i = 0; i < n; ++i)
        store.alarms().push_back(alarm_at(("t" + std::to_string(i)).c_str(), "2026-04-02", "09:00"));
    start(false);
    // The height is set before root is shown, so no scrolling or later resize by the user is
    // involved in the filling.
    root->resize(root->width(), 4000);
    root->show();
    // The bar gets a range once the cards are taller than the view, which is the point where
    // building may stop.
    EXPECT_TRUE(wait_until([&] { return app->shell()->scroll()->bar->maximum() > 0; }));
    EXPECT_GT(card_order(root.get()).size(), ALARM_CARD_BATCH);
    EXPECT_LT(card_order(root.get()).size(), static_cast<size_t>(n));
}

TEST_F(AlarmsPage, RecordTextsArePlain) {
    Json a = alarm_at("m", "2026-03-06", "10:00");
    a["title"] = "<b>bold</b> &amp; <img src=x>";
    a["details"] = "<i>why</i>";
    a["location"] = "<u>room</u>";
    store.alarms().push_back(a);
    start();
    for (const char* name : {"title", "details", "location"}) {
        for (QWidget* card : visible<QWidget>("alarm_card")) {
            auto* l = card->findChild<QLabel*>(name);
            ASSERT_NE(l, nullptr) << name;
            // QLabel's default, AutoText, would render strings like these as rich text.
            EXPECT_EQ(l->textFormat(), Qt::PlainText) << name;
        }
    }
    // text() returns the string as it was set, so this also shows that the page neither escapes
    // nor strips the markup.
    EXPECT_EQ(card_text(root.get(), "m", "title"), "<b>bold</b> &amp; <img src=x>");
}

TEST_F(AlarmsPage, ResumingAPassedDailyAlarmMovesItOn) {
    // Today's 07:00 has already passed at 09:05, so resuming moves this alarm from 3 March to 6
    // March, not to the 5th. The old snooze must go too, or it would still count as a ring time in
    // the past.
    Json d = alarm_at("d", "2026-03-03", "07:00", "Daily");
    d["enabled"] = false;
    d["snooze_until"] = "2026-03-03T07:05:00";
    Json once = alarm_at("o", "2026-03-04", "07:00");
    once["enabled"] = false;
    once["done"] = true;
    store.alarms().push_back(d);
    store.alarms().push_back(once);
    start();
    app->alarms()._toggle("d", true);
    app->alarms()._toggle("o", true);
    // Read from the file rather than the store, which proves that both switches were saved.
    const Json saved = Json::parse(test::read_file(dir / "data.json"));
    EXPECT_EQ(saved["alarms"][0]["date"], "2026-03-06");
    EXPECT_EQ(saved["alarms"][0]["enabled"], true);
    EXPECT_TRUE(saved["alarms"][0]["snooze_until"].is_null());
    // A one-time alarm keeps its time and shows overdue.
    EXPECT_EQ(saved["alarms"][1]["date"], "2026-03-04");
    EXPECT_EQ(saved["alarms"][1]["done"], false);
    EXPECT_TRUE(app->status_line().endsWith("Resumed alarm o"));
    EXPECT_TRUE(wait_until([&] { return card_text(root.get(), "o", "countdown") == "overdue"; }));
    app->alarms()._toggle("d", false);
    EXPECT_TRUE(app->status_line().endsWith("Paused alarm d"));
    EXPECT_EQ((*store.get("d"))["enabled"], false);
}

TEST_F(AlarmsPage, DeleteAsksFirst) {
    Json u = alarm_at("u", "2026-03-06", "10:00");
    u["title"] = "";
    store.alarms().push_back(u);
    store.alarms().push_back(alarm_at("k", "2026-03-06", "10:00"));
    start();
    // The fixture answers questions with this value, so the first delete is refused and the second
    // one confirmed.
    answer = false;
    app->alarms()._delete("k");
    EXPECT_NE(store.get("k"), nullptr);
    answer = true;
    app->alarms()._delete("u");
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0], "Delete alarm|Delete \"alarm k\"?");
    // An empty title is replaced by "untitled" in the question.
    EXPECT_EQ(questions[1], "Delete alarm|Delete \"untitled\"?");
    EXPECT_EQ(store.get("u"), nullptr);
    EXPECT_TRUE(app->status_line().endsWith("Alarm deleted"));
    QApplication::processEvents();
    EXPECT_EQ(card_order(root.get()), std::vector<std::string>{"k"});
}

TEST_F(AlarmsPage, RingingAlarmCannotBePausedOrDeleted) {
    // Due five minutes before the fixture's time, so it is ringing as soon as the app has started.
    store.alarms().push_back(alarm_at("r", "2026-03-05", "09:00"));
    start();
    ASSERT_EQ(app->ringing().count("r"), 1u);
    // Taken after start(), since the first ring may itself write to the file.
    const std::string before = test::read_file(dir / "data.json");
    app->alarms()._toggle("r", false);
    app->alarms()._delete("r");
    EXPECT_EQ(test::read_file(dir / "data.json"), before);
    EXPECT_EQ(warnings, (std::vector<QString>{"Alarm ringing|Confirm the ringing alarm first.",
                                              "Alarm ringing|Confirm the ringing alarm first."}));
    // The refusal comes before the question, so the user is not asked about something that will
    // not happen.
    EXPECT_TRUE(questions.empty());
}

TEST_F(AlarmsPage, SwitchOfAnAlarmGoneMeanwhileRedrawsTheList) {
    store.alarms().push_back(alarm_at("g", "2026-03-06", "10:00"));
    start();
    ASSERT_EQ(card_order(root.get()), std::vector<std::string>{"g"});
    // Deleting through the store does not tell the page, so the card and its switch stay on screen
    // for the click.
    ASSERT_TRUE(store.delete_alarm("g")); // removed behind the page's back
    auto sw = visible<Switch>("switch");
    ASSERT_EQ(sw.size(), 1u);
    QTest::mouseClick(sw[0], Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(wait_until([&] { return card_order(root.get()).empty(); }));
}

TEST_F(AlarmsPage, TestRingWritesNothingAndOpensOnlyOnce) {
    store.alarms().push_back(alarm_at("t", "2026-03-05", "09:30"));
    start();
    const std::string before = test::read_file(dir / "data.json");
    app->alarms()._test("t");
    ASSERT_EQ(app->popups().size(), 1u);
    // A second test of the same alarm while its popup is open must not add another popup.
    app->alarms()._test("t");
    EXPECT_EQ(app->popups().size(), 1u);
    auto* popup = qobject_cast<AlarmPopup*>(app->popups()[0]);
    EXPECT_TRUE(RINGER.busy());
    popup->_done();
    EXPECT_TRUE(app->ringing().empty());
    EXPECT_FALSE(RINGER.busy());
    EXPECT_EQ(test::read_file(dir / "data.json"), before);

    // Snoozing a test ring must leave the file alone as well, unlike the snooze of a real ring.
    app->alarms()._test("t");
    qobject_cast<AlarmPopup*>(app->popups().at(0))->_snooze(5);
    EXPECT_EQ(test::read_file(dir / "data.json"), before);

    // It still rings at its own time.
    clock.set(*parse_iso("2026-03-05T09:30:00"));
    // The tick is run by hand once the clock has moved. The alarm rings, so neither test ring
    // marked it as fired or snoozed.
    app->_scheduler();
    EXPECT_EQ(app->ringing().count("t"), 1u);
}

TEST_F(AlarmsPage, CardButtonsRunTheirActions) {
    store.alarms().push_back(alarm_at("b", "2026-03-06", "10:00"));
    start();
    auto tests = visible<RButton>("test");
    ASSERT_EQ(tests.size(), 1u);
    QTest::mouseClick(tests[0], Qt::LeftButton, {}, QPoint(tests[0]->width() / 2, tests[0]->height() / 2));
    EXPECT_EQ(app->ringing().count("b"), 1u);
    auto* popup = qobject_cast<AlarmPopup*>(app->popups().at(0));
    // The test ring counts as ringing, and a ringing alarm cannot be paused, so the popup has to
    // be closed before the switch is clicked.
    popup->_snooze(5);
    QApplication::processEvents();
    auto sw = visible<Switch>("switch");
    ASSERT_EQ(sw.size(), 1u);
    QTest::mouseClick(sw[0], Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ((*store.get("b"))["enabled"], false);
    EXPECT_TRUE(wait_until([&] { return card_text(root.get(), "b", "countdown") == "paused"; }));
}

} // namespace
} // namespace tw
