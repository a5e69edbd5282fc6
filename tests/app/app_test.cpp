/*
 * Runs the whole application object against a temporary data file, a clock that moves only when
 * told, and dialogs that record their text instead of opening. A typical test fills a Store,
 * builds MainWindow and App on it, lets the event loop turn once so the scheduler runs, then
 * answers popups or closes the app. Results are read from three places: the App's own state, the
 * Store's records, and the JSON written to disk. The global RINGER is shared by the tests, so
 * several check whether it is busy or idle after a step.
 */
#include "app/app.h"
#include "app/main_window.h"
#include "desktop/startup.h"
#include "model/rules.h"
#include "pages/shell.h"
#include "ringing/alarm_popup.h"
#include "ringing/ringer.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace tw {
namespace {

using test::TempDir;

// Gives each test its own folders, a clock at 09:00 on 5 March 2026, and recorded dialogs. The
// alarm times in the tests are to be read against that hour: 08:00 is overdue, 10:00 is still to
// come.
class AppTest : public ::testing::Test {
protected:
    // Declared before config, whose initialiser takes a path below it; members are built in
    // declaration order, so swapping the two would use an unbuilt folder.
    TempDir home;
    test::ScopedEnv config{"XDG_CONFIG_HOME", (home / "config").string()};
    TempDir dir;
    FixedClock clock{*parse_iso("2026-03-05T09:00:00")};
    // Each entry is the dialog's title and message joined by "|", which is the form the
    // expectations compare against.
    std::vector<QString> warnings, errors, questions;
    // What the recorded question replies. It is read when the question is asked, so a test sets it
    // just before the call it is meant for.
    bool answer = false;

    // The three functions go in by position: warning, error, question. They capture this, so the
    // result must not outlive the fixture.
    Dialogs dialogs() {
        return {[this](QWidget*, const QString& t, const QString& m) { warnings.push_back(t + "|" + m); },
                [this](QWidget*, const QString& t, const QString& m) { errors.push_back(t + "|" + m); },
                [this](QWidget*, const QString& t, const QString& m, const std::function<void(bool)>& done) {
                    questions.push_back(t + "|" + m);
                    // Answered before the asking call returns, so a test can check the outcome on
                    // the next line without running the event loop.
                    done(answer);
                }};
    }

    // The main window shown and the event loop run once: the first scheduler run.
    static void shown(QWidget& root) {
        root.show();
        QApplication::processEvents();
    }

    // Starts from the defaults of new_alarm and overwrites the fields the tests depend on. The
    // title follows from the id, so alarm "s" appears in the status line as "alarm s".
    Json alarm_at(const char* id, const char* date, const char* time, const char* repeat = "Once") {
        Json a = new_alarm(Json::object(), clock.now());
        a["id"] = id;
        a["title"] = std::string("alarm ") + id;
        a["date"] = date;
        a["time"] = time;
        a["repeat"] = repeat;
        return a;
    }

    // A popup refuses close() while it rings, so those left over are handed to deleteLater. This
    // runs after the test body, when its local App, window and Store have already been destroyed.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<AlarmPopup*>(w))
                p->deleteLater();
        QApplication::processEvents();
    }
};

// At 09:00, a1 is one hour late and a2 is 23 hours late, from the day before; "later" is an hour
// ahead and must stay untouched. One scheduler run has to open both popups.
TEST_F(AppTest, OverdueAlarmsOpenPopupsInOneTickAndAreWritten) {
    Store store(dir / "data.json");
    store.alarms().push_back(alarm_at("a1", "2026-03-05", "08:00"));
    store.alarms().push_back(alarm_at("a2", "2026-03-04", "10:00"));
    store.alarms().push_back(alarm_at("later", "2026-03-05", "10:00"));
    store.save();
    MainWindow root;
    App app(&root, store, clock, dialogs());
    shown(root);
    EXPECT_EQ(app.ringing(), (std::set<std::string>{"a1", "a2"}));
    EXPECT_EQ(app.popups().size(), 2u);
    // Read back from disk and not from the Store: the test does not save after the alarms fire, so
    // the app must have done it. The time written is the moment of ringing, 09:00, not the 08:00
    // or 10:00 the alarms were set for.
    Json saved = Json::parse(test::read_file(dir / "data.json"));
    EXPECT_EQ(saved["alarms"][0]["last_fired"], "2026-03-05T09:00:00");
    EXPECT_EQ(saved["alarms"][1]["last_fired"], "2026-03-05T09:00:00");
    EXPECT_TRUE(saved["alarms"][2]["last_fired"].is_null());
    EXPECT_TRUE(RINGER.busy());

    // Ringing alarms are skipped by the next ticks.
    clock.advance(std::chrono::seconds(5));
    app._scheduler();
    EXPECT_EQ(app.popups().size(), 2u);

    // The window refuses to close while they ring.
    app.on_close();
    // The warning comes instead of the close question, so nothing may have been asked.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Alarm ringing|Confirm the ringing alarm first.");
    EXPECT_TRUE(questions.empty());
}

// Two overdue alarms take the two ways out of a popup: a daily one is marked done, a single one is
// snoozed and must ring again when the snooze ends.
TEST_F(AppTest, DoneAndSnoozeWriteTheRecordAndClose) {
    Store store(dir / "data.json");
    store.alarms().push_back(alarm_at("d", "2026-03-05", "07:00", "Daily"));
    store.alarms().push_back(alarm_at("s", "2026-03-05", "08:00"));
    MainWindow root;
    App app(&root, store, clock, dialogs());
    shown(root);
    ASSERT_EQ(app.popups().size(), 2u);
    // Popups stand in the order of the stored alarms, so index 0 belongs to "d" and index 1 to
    // "s".
    auto* done = qobject_cast<AlarmPopup*>(app.popups()[0]);
    auto* snooze = qobject_cast<AlarmPopup*>(app.popups()[1]);

    // Done asks for confirmation first. Answering No must leave the alarm ringing, and the same
    // popup must still accept a second try.
    answer = false;
    done->_done();
    EXPECT_EQ(app.ringing().count("d"), 1u);
    answer = true;
    done->_done();
    EXPECT_EQ(app.ringing().count("d"), 0u);
    // Done moves a daily alarm on by one day, from 5 to 6 March, and leaves it enabled for that
    // next ring.
    EXPECT_EQ((*store.get("d"))["date"], "2026-03-06");
    EXPECT_EQ((*store.get("d"))["enabled"], true);

    snooze->_snooze(5);
    EXPECT_TRUE(app.ringing().empty());
    // Counted from the moment of the answer: 09:00 plus 5 minutes, not from the alarm's own 08:00.
    EXPECT_EQ((*store.get("s"))["snooze_until"], "2026-03-05T09:05:00");
    EXPECT_FALSE(RINGER.busy());
    EXPECT_TRUE(app.status_line().endsWith("Snoozed \u2022 alarm s \u2192 5 min"));

    // Exactly the end of the snooze, not a second later, so the due check has to include the
    // boundary.
    clock.set(*parse_iso("2026-03-05T09:05:00"));
    app._scheduler();
    EXPECT_EQ(app.ringing().count("s"), 1u);
}

// The popup keeps the alarm's id and looks the record up when answered. If it is gone by then, the
// answer must not bring it back, yet the popup still has to leave the ringing set.
TEST_F(AppTest, AnsweringAfterTheAlarmWasDeletedWritesNothing) {
    Store store(dir / "data.json");
    store.alarms().push_back(alarm_at("gone", "2026-03-05", "08:00"));
    MainWindow root;
    App app(&root, store, clock, dialogs());
    shown(root);
    auto* popup = qobject_cast<AlarmPopup*>(app.popups().at(0));
    store.delete_alarm("gone");
    answer = true;
    popup->_done();
    EXPECT_EQ(store.get("gone"), nullptr);
    EXPECT_TRUE(store.alarms().empty());
    EXPECT_TRUE(app.ringing().empty());
}

TEST_F(AppTest, PopupRefusesEveryOrdinaryClose) {
    Store store(dir / "data.json");
    store.alarms().push_back(alarm_at("x", "2026-03-05", "08:00"));
    MainWindow root;
    App app(&root, store, clock, dialogs());
    shown(root);
    auto* popup = qobject_cast<AlarmPopup*>(app.popups().at(0));
    // QWidget::close() returns false when the close event was ignored, so this checks the refusal
    // itself as well as the window staying visible.
    EXPECT_FALSE(popup->close());
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->warning_text(), "Nope \u2014 press MARK AS DONE, or snooze.");
}

// Both alarms carry a last_fired equal to their due time and a date that has not moved on, which
// is how a ring that nobody answered looks after a restart. The daily one rings again; the one
// whose repeat is "Fortnightly" stays silent.
TEST_F(AppTest, UnansweredRingRingsAgainOnceAtStart) {
    Store store(dir / "data.json");
    Json a = alarm_at("med", "2026-03-05", "08:00", "Daily");
    a["last_fired"] = "2026-03-05T08:00:00";
    store.alarms().push_back(a);
    Json quiet = alarm_at("quiet", "2026-03-05", "08:00", "Fortnightly");
    quiet["last_fired"] = "2026-03-05T08:00:00";
    store.alarms().push_back(quiet);
    MainWindow root;
    App app(&root, store, clock, dialogs());
    shown(root);
    EXPECT_EQ(app.ringing(), (std::set<std::string>{"med"}));
}

// Three stages are told apart: the event loop turning with the window hidden, show() itself, and
// the first turn of the loop after show(). Only the third may open the popup.
TEST_F(AppTest, FirstSchedulerRunComesAfterTheMainWindowIsShown) {
    Store store(dir / "data.json");
    store.alarms().push_back(alarm_at("x", "2026-03-05", "08:00"));
    MainWindow root;
    App app(&root, store, clock, dialogs());
    QApplication::processEvents();
    EXPECT_TRUE(app.popups().empty()) << "a popup before the main window";
    root.show();
    EXPECT_TRUE(app.popups().empty()) << "a popup while the main window was being shown";
    QApplication::processEvents();
    ASSERT_EQ(app.popups().size(), 1u);
    EXPECT_TRUE(app.popups()[0]->isVisible());
}

TEST_F(AppTest, CloseWithoutTrayAsksAndNoKeepsRunning) {
    Store store(dir / "data.json");
    MainWindow root;
    root.show();
    App app(&root, store, clock, dialogs());
    answer = false;
    app.on_close();
    app.on_close();
    // One question for each attempt: a No is not remembered, so the second close asks again.
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0],
              "Close Tockwell|Close the app completely?\n\nAlarms will NOT ring while it is closed.");
    EXPECT_TRUE(root.isVisible());
    EXPECT_FALSE(app.quitting());
}

// Quitting silences every alarm: the close question's default answer is No, so
// Enter keeps the program running.
TEST_F(AppTest, CloseQuestionDefaultsToNo) {
    QWidget owner;
    owner.show();
    std::vector<bool> answers;
    // Returns while the box is still open, which is why the box can be found among the owner's
    // children afterwards and given a key press.
    Dialogs::standard().ask_no_first(&owner, "Close Tockwell", "Close the app completely?",
                                     [&](bool yes) { answers.push_back(yes); });
    auto* box = owner.findChild<QMessageBox*>();
    ASSERT_TRUE(box);
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
    QTest::keyClick(box, Qt::Key_Return);
    QApplication::processEvents();
    // Exactly one answer, and it is No; a second callback for the same box would fail here too.
    EXPECT_EQ(answers, std::vector<bool>{false});

    // The App asks its close question that way.
    Store store(dir / "data.json");
    MainWindow root;
    Dialogs d = dialogs();
    std::vector<QString> careful;
    // Only this one function is replaced, so an entry in careful proves that the App asks through
    // it and not through another dialog.
    d.ask_no_first = [&](QWidget*, const QString& t, const QString&, const std::function<void(bool)>& done) {
        careful.push_back(t);
        done(false);
    };
    App app(&root, store, clock, d);
    shown(root);
    app.on_close();
    EXPECT_EQ(careful, std::vector<QString>{"Close Tockwell"});
    EXPECT_FALSE(app.quitting());
}

// really_quit passes over both the close question and the refusal of a ringing popup, and it has
// to silence the sound as well.
TEST_F(AppTest, QuitEndsEvenWithPopupOpen) {
    Store store(dir / "data.json");
    store.alarms().push_back(alarm_at("x", "2026-03-05", "08:00"));
    MainWindow root;
    root.show();
    App app(&root, store, clock, dialogs());
    shown(root);
    ASSERT_EQ(app.popups().size(), 1u);
    app.really_quit();
    EXPECT_TRUE(app.quitting());
    EXPECT_FALSE(root.isVisible());
    QApplication::processEvents();
    // Either outcome counts, because a popup may be hidden first and leave the list later.
    EXPECT_TRUE(app.popups().empty() || !app.popups()[0]->isVisible());
    EXPECT_FALSE(RINGER.busy());
}

// A directory stands where save() wants to put its temporary file. The file inside keeps it from
// being removed as an empty directory, so both saves fail, and the user must see a single box for
// the two.
TEST_F(AppTest, FailedSaveIsShownOnceAndNeverAsDone) {
    Store store(dir / "data.json");
    MainWindow root;
    App app(&root, store, clock, dialogs());
    std::filesystem::create_directory(dir / "data.json.tmp");
    test::write_file(dir / "data.json.tmp" / "block", "x");
    EXPECT_FALSE(store.save());
    EXPECT_FALSE(store.save());
    QApplication::processEvents();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith("Could not save|"));
}

// The inner block ends the App and its window before the file is read, so the check sees what a
// finished first run leaves behind.
TEST_F(AppTest, FirstRunWritesStartupOnceAndRemembers) {
    Store store(dir / "data.json");
    {
        MainWindow root;
        App app(&root, store, clock, dialogs());
    }
    Json saved = Json::parse(test::read_file(dir / "data.json"));
    std::vector<std::string> keys;
    for (auto& [k, v] : saved["settings"].items())
        keys.push_back(k);
    // The flag must be the last settings key in the file, so the order of keys is checked along
    // with the value.
    EXPECT_EQ(keys.back(), "startup_done");
    EXPECT_EQ(saved["settings"]["startup_done"], true);
}

// The first start with no data file greets with the empty Alarms page and says
// where the data lives; later starts (and a first run that found an unreadable
// file) do not repeat it, and the start-at-login entry is written only once.
TEST_F(AppTest, FirstRunOpensOnEmptyAlarmsAndSaysWhereDataLives) {
    const QString where = "Your data lives in " + QString::fromStdString(dir.path().string());
    // The windows in this test are not shown, so plain isVisible() would be false for their
    // labels. isVisibleTo asks whether the label would appear if the window did, which still rules
    // out labels on hidden pages.
    auto shows = [](QWidget& root, const QString& text) {
        for (auto* l : root.findChildren<QLabel*>())
            if (l->text() == text && l->isVisibleTo(&root))
                return true;
        return false;
    };
    {
        Store store(dir / "data.json");
        MainWindow root;
        App app(&root, store, clock, dialogs());
        EXPECT_EQ(app.page_on_screen(), "alarms");
        EXPECT_TRUE(shows(root, "No alarms yet"));
        EXPECT_TRUE(app.status_line().endsWith("  \u2022  " + where)) << app.status_line().toStdString();
        EXPECT_EQ(app.shell()->status_text(), app.status_line());
        EXPECT_TRUE(startup_exists());
    }
    // Stands in for a user who deleted the start-at-login entry between two runs.
    remove_startup();
    {
        Store store(dir / "data.json");
        MainWindow root;
        App app(&root, store, clock, dialogs());
        EXPECT_EQ(app.status_line(), "Ready");
        EXPECT_FALSE(startup_exists()); // removed by the user: never put back
        store.save();                   // keeps the first run's file as the last good copy
    }
    std::filesystem::remove(dir / "data.json");
    // Third start: a file exists but cannot be parsed. That is neither a first run, so no greeting
    // and no start-at-login entry, nor a normal one, so the status line and one warning must
    // report it.
    test::write_file(dir / "data.json", "{ not json");
    {
        Store store(dir / "data.json");
        MainWindow root;
        App app(&root, store, clock, dialogs());
        EXPECT_FALSE(app.status_line().contains(where)) << app.status_line().toStdString();
        // The status line has the short form; the box the whole text with both paths.
        EXPECT_TRUE(app.status_line().endsWith(QString::fromStdString(store.load_summary())));
        QApplication::processEvents();
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], "Data file|" + QString::fromStdString(store.load_problem()));
        EXPECT_TRUE(warnings[0].contains(QString::fromStdString((dir / "data.json.corrupt-").string())));
        EXPECT_TRUE(warnings[0].contains(QString::fromStdString((dir / "data.json.last-good").string())));
        // A file that replaced a damaged one gets no second first-run registration.
        EXPECT_FALSE(startup_exists());
    }
}

} // namespace
} // namespace tw
