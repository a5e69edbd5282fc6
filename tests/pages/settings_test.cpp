/*
 * Drives the Settings page with simulated clicks and key presses, then checks the widgets, the
 * store in memory and data.json on disk. Tests begin with a page the fixture has just shown;
 * replies to questions are scripted through answer or hold_questions, and what was asked is
 * collected in questions or open_questions. A sync or an update check finishes later, so its
 * result is read after wait_until has seen it end. Widgets are looked up again after rebuild,
 * because a redrawn page brings new ones.
 */
#include "settings_fixture.h"

#include "desktop/startup.h"
#include "host/dialogs.h"
#include "look/palette.h"

#include <QFileDialog>
#include <QMessageBox>

namespace tw::test {
namespace {

// One event without a repeat rule, so a successful sync adds exactly one alarm. The "1 new" texts
// and the alarm counts of 1 below depend on that.
const std::string CAL = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:standup\r\nSUMMARY:Standup\r\n"
                        "DTSTART:20260306T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

using SettingsPage = SettingsFixture;

TEST_F(SettingsPage, SwitchesWriteTheirKeyAndSave) {
    struct Case {
        const char* key;
        // The value a fresh store is expected to hold. It is asserted before the click, so a
        // changed default fails here and not as a wrong flip.
        bool before;
        const char* status; // the status line after the flip, or nothing new
    };
    const Case cases[] = {
        {"force_volume", true, "Settings saved"},  {"fullscreen", true, "Settings saved"},
        {"keep_on_top", true, "Settings saved"},   {"click_sound", true, "Settings saved"},
        {"close_to_tray", true, "Settings saved"}, {"gcal_auto", true, nullptr},
        {"auto_update", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // A known text goes in first. A null status can then be checked as "Ready" still standing
        // there, and the message of the previous case cannot pass for this one's.
        app->set_status("Ready");
        Switch* sw = one<Switch>(std::string("switch:") + c.key);
        ASSERT_EQ(sw->get(), c.before);
        QTest::mouseClick(sw, Qt::LeftButton);
        // The file is read straight after the click with no waiting, so the switch has to save
        // while it handles the click. For auto_update, false before means true must be on disk.
        EXPECT_EQ(on_disk()["settings"][c.key], !c.before);
        EXPECT_TRUE(app->status_line().endsWith(c.status ? c.status : "Ready"))
            << app->status_line().toStdString();
    }
}

// Off Windows the page names what this system does, never a Windows mechanism.
TEST_F(SettingsPage, TextsNameWhatThisSystemDoes) {
    QStringList texts;
    // findChildren also returns hidden labels, so texts of rows not shown at the moment are
    // checked too.
    for (QLabel* l : root->findChildren<QLabel*>())
        texts << l->text();
    // The line break keeps labels apart, so a phrase cannot match by running from one label into
    // the next.
    const QString all = texts.join("\n");
#ifdef _WIN32
    EXPECT_TRUE(all.contains("Unmutes Windows and pushes the volume to 100% while ringing."));
#else
    EXPECT_FALSE(all.contains("Windows")) << all.toStdString();
    EXPECT_TRUE(all.contains("Unmutes the sound output and pushes its volume to 100% while ringing."));
    EXPECT_TRUE(all.contains("Start at login"));
#endif
}

TEST_F(SettingsPage, ChipsStoreTheirValue) {
    struct Case {
        const char* bar;
        Json value;
        const char* status;
    };
    // Numbers and strings are mixed on purpose of the type: the stored value must equal the chip's
    // own. A 0, as for bg_blur and gcal_lead, has to be written like any other choice.
    const Case cases[] = {
        {"snooze_minutes", 10, "Default snooze saved"},
        {"sound", "Bell", nullptr},
        {"bg_blur", 0, nullptr},
        {"bg_dim", 85, nullptr},
        {"gcal_lead", 0, nullptr},
        {"name_mode", "pc", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bar);
        app->set_status("Ready");
        const long repaints = app->backdrop_repaints();
        click_chip(c.bar, c.value);
        EXPECT_EQ(on_disk()["settings"][c.bar], c.value);
        EXPECT_TRUE(app->status_line().endsWith(c.status ? c.status : "Ready"));
        // rfind with position 0 is a prefix test: "bg_dim" gives 0 and so true, "sound" gives npos
        // and so false. Chips of the backdrop must raise the repaint count during the click, and
        // the others must leave it alone.
        const bool backdrop = std::string(c.bar).rfind("bg_", 0) == 0;
        EXPECT_EQ(app->backdrop_repaints() > repaints, backdrop);
    }
}

TEST_F(SettingsPage, AFailedSaveIsNeverCalledSaved) {
    // A folder where the data file should be: every save fails.
    std::filesystem::remove(dir / "data.json");
    // The file had to be removed first, since create_directory cannot make a folder where a file
    // stands.
    std::filesystem::create_directory(dir / "data.json");
    QTest::mouseClick(one<Switch>("switch:force_volume"), Qt::LeftButton);
    EXPECT_FALSE(app->status_line().endsWith("Settings saved"));
    click_chip("snooze_minutes", 10);
    EXPECT_FALSE(app->status_line().endsWith("Default snooze saved"));
    // The warning may come after the click has returned, so it is awaited, while the status line
    // is checked at once.
    EXPECT_TRUE(wait_until([&] { return !warnings.empty(); }));
}

TEST_F(SettingsPage, StoredNumbersSelectTheirWholeNumberChip) {
    // A whole number may be stored as a floating value: 10.0 still has to select the chip for 10.
    store.settings()["snooze_minutes"] = 10.0;
    store.settings()["bg_dim"] = "lots"; // unreadable: the default
    // Both values were changed behind the page's back, so it must be shown again to read them.
    rebuild();
    EXPECT_EQ(one<ChipBar>("chips:snooze_minutes")->value, 10);
    EXPECT_EQ(one<ChipBar>("chips:bg_dim")->value, 55);
}

TEST_F(SettingsPage, PictureChoice) {
    store.settings()["bg_image"] = "/pictures/old.png";
    // Saved now because the cancelled choice below is compared with the file, which must already
    // hold the old picture.
    store.save();
    QString picked;
    // Replaces the file dialog and answers within the call. picked is captured by reference, so
    // assigning it later changes the next answer; while it is empty the choice counts as
    // cancelled.
    app->settings().pick_picture = [&](QWidget*, const std::function<void(const QString&)>& done) {
        done(picked);
    };

    // Cancelled: nothing changes.
    click_chip("bg_mode", "Image");
    // The condition is never true, so this just runs events until the time limit. A wrong change
    // that arrives late gets the chance to show before the checks.
    wait_until([] { return false; }, 200);
    EXPECT_EQ(on_disk()["settings"]["bg_mode"], "Aurora");
    EXPECT_EQ(on_disk()["settings"]["bg_image"], "/pictures/old.png");
    // The click went to the Image chip, so the bar must have gone back to the mode that is still
    // stored.
    EXPECT_EQ(one<ChipBar>("chips:bg_mode")->value, "Aurora");

    picked = "/pictures/lake.jpg";
    click_chip("bg_mode", "Image");
    EXPECT_EQ(on_disk()["settings"]["bg_mode"], "Image");
    EXPECT_EQ(on_disk()["settings"]["bg_image"], "/pictures/lake.jpg");
    // The file label turns up after the click has returned, hence the wait. It shows the file name
    // without its folder: "/pictures/lake.jpg" becomes "lake.jpg".
    ASSERT_TRUE(wait_until([&] { return !visible<QLabel>("bg_file").empty(); }));
    EXPECT_EQ(visible<QLabel>("bg_file")[0]->text(), "lake.jpg");

    // A preset keeps the picture for later.
    click_chip("bg_mode", "Ocean");
    ASSERT_TRUE(wait_until([&] { return visible<QLabel>("bg_file").empty(); }));
    EXPECT_EQ(on_disk()["settings"]["bg_image"], "/pictures/lake.jpg");
}

TEST_F(SettingsPage, CustomGreetingName) {
    // isVisibleTo asks whether the entry would show if root did, so the answer does not depend on
    // root itself being on screen.
    EXPECT_FALSE(one<QLineEdit>("user")->isVisibleTo(root.get()));
    click_chip("name_mode", "custom");
    // This pointer is used again after the second chip click, so changing the mode has to hide the
    // same entry, not replace it.
    QLineEdit* entry = one<QLineEdit>("user");
    EXPECT_TRUE(entry->isVisibleTo(root.get()));
    entry->setFocus();
    QTest::keyClicks(entry, "  Mara  ");
    QTest::keyClick(entry, Qt::Key_Return);
    // Outer spaces are dropped before saving: "  Mara  " is stored as "Mara".
    EXPECT_EQ(on_disk()["settings"]["user"], "Mara");
    EXPECT_EQ(on_disk()["settings"]["name_mode"], "custom");
    click_chip("name_mode", "account");
    EXPECT_FALSE(entry->isVisibleTo(root.get()));
}

TEST_F(SettingsPage, CalendarLinkEntryNeverHoldsTheLink) {
    const std::string link = "https://calendar.example.org/private-9f8e7d/basic.ics";
    // The spaces around the link, as a paste may bring them, must not reach the store.
    type_link("  " + link + "  ");
    EXPECT_EQ(store.settings()["gcal_url"], link);
    QLineEdit* entry = one<QLineEdit>("gcal_url");
    EXPECT_EQ(entry->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(entry->text().contains("private"));

    // Rebuilt: the stand-in again; leaving it untouched keeps the stored link.
    rebuild();
    entry = one<QLineEdit>("gcal_url");
    EXPECT_FALSE(entry->text().contains("private"));
    EXPECT_FALSE(entry->displayText().contains("private"));
    entry->setFocus();
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_EQ(store.settings()["gcal_url"], link);

    // Typing into the focused entry replaces the whole stand-in.
    rebuild();
    entry = one<QLineEdit>("gcal_url");
    entry->setFocus();
    wait_until([] { return false; }, 50);
    QTest::keyClicks(entry, "webcal://cal.example.org/new.ics");
    // displayText is what the entry draws, so the new link must be masked while it is being typed,
    // before Return.
    EXPECT_FALSE(entry->displayText().contains("example"));
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_EQ(store.settings()["gcal_url"], "webcal://cal.example.org/new.ics");

    // Emptied: the link is removed.
    entry->setFocus();
    entry->selectAll();
    QTest::keyClick(entry, Qt::Key_Delete);
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_EQ(store.settings()["gcal_url"], "");
    EXPECT_EQ(entry->text(), "");
}

TEST_F(SettingsPage, SyncNowFetchesOnAWorkerAndReports) {
    // The handler reads this for each request, so the test can switch from success to failure
    // without a new server. It is atomic because the handler may run on another thread.
    std::atomic<int> status{200};
    LoopbackServer server([&](const SeenRequest&) {
        return HttpReply{status, status == 200 ? "OK" : "Server Error", {}, CAL};
    });
    // Without a link nothing is fetched.
    click("sync_now");
    EXPECT_EQ(gstat()->text(), "Paste the calendar link first.");
    EXPECT_EQ(colour_of(gstat()), ORANGE);
    EXPECT_TRUE(server.requests().empty());

    type_link(server.url("/private-abc/basic.ics"));
    click("sync_now");
    EXPECT_EQ(gstat()->text(), "Syncing\u2026");
    ASSERT_TRUE(wait_until([&] { return gstat()->text() != "Syncing\u2026"; }));
    // Read after the wait, since the sync sets it. The same time must appear again once the page
    // has been rebuilt.
    const std::string last = text_or(store.settings(), "gcal_last");
    EXPECT_EQ(gstat()->text().toStdString(), "1 new, 0 updated, 0 removed  \u2022  " + last);
    EXPECT_EQ(colour_of(gstat()), GREEN);
    EXPECT_TRUE(app->status_line().endsWith("Google Calendar synced  \u2022  1 new"));
    EXPECT_EQ(on_disk()["alarms"].size(), 1u);

    // Shown again: the count of imported alarms.
    rebuild();
    EXPECT_EQ(gstat()->text().toStdString(), "1 imported  \u2022  last sync " + last);

    status = 500;
    click("sync_now");
    ASSERT_TRUE(wait_until([&] { return gstat()->text() != "Syncing\u2026"; }));
    EXPECT_TRUE(gstat()->text().startsWith("Sync failed: ")) << gstat()->text().toStdString();
    EXPECT_EQ(colour_of(gstat()), RED);
    // A failed sync must not drop what an earlier one imported: the alarm from the first sync is
    // still there.
    EXPECT_EQ(store.alarms().size(), 1u);
}

TEST_F(SettingsPage, ResultOfASyncArrivingAfterThePageWentAway) {
    // These three are declared before the server so that they are destroyed after it; its handler
    // uses them by reference.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    LoopbackServer server([&](const SeenRequest&) {
        std::unique_lock lock(m);
        // Holds the reply back until the test releases it. The limit of 20 seconds keeps a failing
        // test from hanging, and the condition also covers a release that came before the wait
        // began.
        cv.wait_for(lock, std::chrono::seconds(20), [&] { return release; });
        return HttpReply{200, "OK", {}, CAL};
    });
    type_link(server.url("/cal.ics"));
    click("sync_now");
    // Rebuilt while waiting: it still says so. Then left for another page.
    rebuild();
    EXPECT_EQ(gstat()->text(), "Syncing\u2026");
    app->show("alarms");
    // Runs events so that the switch to the other page is complete before the reply is let go.
    wait_until([] { return false; }, 50);
    {
        // Set under the lock, so the change cannot fall between the handler's check of release and
        // its going to sleep, where the notification would be lost.
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    // The status label went away with the page, so the imported alarm in the store is the sign
    // that the result was taken in.
    ASSERT_TRUE(wait_until([&] { return store.alarms().size() == 1; }));
    EXPECT_FALSE(app->settings().calendar_syncing());
}

TEST_F(SettingsPage, RemoveImportedLeavesTheRingingOne) {
    for (const char* id : {"own", "imp1", "imp2", "imp3"}) {
        Json a = alarm_at(id, "2026-03-06", "10:00");
        // The gcal_key marks an alarm as imported; "own" goes without one and must survive the
        // removal.
        if (std::string(id) != "own")
            a["gcal_key"] = std::string(id) + "@20260306T1000";
        store.alarms().push_back(a);
    }
    store.save();
    app->ringing_for_test().insert("imp2");

    answer = false;
    click("remove_imported");
    EXPECT_EQ(store.alarms().size(), 4u);

    answer = true;
    click("remove_imported");
    // One question for each click: the first was declined and left all four alarms, the second was
    // accepted. The collected text is the title, a bar and the message.
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1], "Remove imported events|Delete every alarm that came from Google Calendar?\n\n"
                            "Your own alarms are not touched.");
    // Three alarms are imported and imp2 is ringing, so 2 go and 1 stays.
    EXPECT_EQ(gstat()->text(), "Removed 2 imported alarms.  Kept 1 that is ringing now.");
    EXPECT_EQ(colour_of(gstat()), ORANGE);
    std::vector<std::string> left;
    // Kept in a variable because the loop refers into it; looping over on_disk()["alarms"]
    // directly could outlive the temporary.
    const Json disk = on_disk();
    for (const auto& a : disk["alarms"])
        left.push_back(a["id"]);
    EXPECT_EQ(left, (std::vector<std::string>{"own", "imp2"}));
}

TEST_F(SettingsPage, UpdateCheckFromAFolder) {
    TempDir share;
    struct Case {
        const char* version_txt; // nullptr: no file at all
        bool install;            // the answer to the question, when one comes
        std::string line;        // the status line starts with this
        const char* colour;
    };
    const std::string up_to_date = std::string("You are up to date  (v") + APP_VERSION + ").";
    // The cases share one page and run in order. The two with 9.0.0 differ in the answer alone;
    // accepting ends in a failure, as the folder holds nothing but version.txt.
    const Case cases[] = {
        {APP_VERSION, false, up_to_date, GREEN},
        {"9.0.0\nFaster alarms", false, "Version 9.0.0 is waiting.", ORANGE},
        {"9.0.0\nFaster alarms", true, "Update failed: ", RED},
        {nullptr, false, "Could not reach the source: ", RED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Clears the file of the case before, without which the nullptr case would still find a
        // version. Removing a file that is not there is no error.
        std::filesystem::remove(share / "version.txt");
        if (c.version_txt)
            write_file(share / "version.txt", c.version_txt);
        questions.clear();
        answer = c.install;
        QLineEdit* src = one<QLineEdit>("update_source");
        src->setText(QString::fromStdString(share.path().string()));
        click("check_updates");
        QLabel* line = one<QLabel>("ustat");
        ASSERT_TRUE(wait_until([&] {
            // The busy flag and the text are both checked, so an interim text is not taken for the
            // result. The label is looked up once, so it must survive the whole check.
            return !app->settings().update_busy() && line->text() != "Checking\u2026" &&
                   line->text() != "Downloading\u2026";
        }));
        EXPECT_TRUE(line->text().startsWith(QString::fromStdString(c.line))) << line->text().toStdString();
        EXPECT_EQ(colour_of(line), c.colour);
        // A question is expected just when a newer version was read. The second line of
        // version.txt, "Faster alarms", must appear in it as the description.
        if (c.line == up_to_date || !c.version_txt)
            EXPECT_TRUE(questions.empty());
        else
            EXPECT_EQ(questions, std::vector<QString>{"Update available|Version 9.0.0 is available.\n\n"
                                                      "Faster alarms\n\nInstall it now?"});
        EXPECT_EQ(on_disk()["settings"]["update_source"], share.path().string());
        // Neither a declined nor a failed update may end the program.
        EXPECT_FALSE(app->quitting());
    }

    // Spaces alone count as an empty source.
    one<QLineEdit>("update_source")->setText("   ");
    click("check_updates");
    EXPECT_EQ(one<QLabel>("ustat")->text(), "Set an update folder or link first.");
}

TEST_F(SettingsPage, OpenUpdateQuestionIsNotShownAsChecking) {
    TempDir share;
    write_file(share / "version.txt", "9.0.0\nFaster alarms");
    // Leaves the question open with its callback in open_questions, so the page can be examined
    // while the user has not yet answered.
    hold_questions = true;
    one<QLineEdit>("update_source")->setText(QString::fromStdString(share.path().string()));
    click("check_updates");
    ASSERT_TRUE(wait_until([&] { return !open_questions.empty(); }));
    EXPECT_NE(one<QLabel>("ustat")->text(), "Checking\u2026");
    rebuild(); // a popup answered meanwhile redraws the page
    EXPECT_NE(one<QLabel>("ustat")->text(), "Checking\u2026");
    click("check_updates"); // still one question at a time
    EXPECT_EQ(open_questions.size(), 1u);
    // Answers no. The line is read right after the call, so the callback itself must set it, to
    // the same text as a question declined at once.
    open_questions[0](false);
    EXPECT_EQ(one<QLabel>("ustat")->text(), "Version 9.0.0 is waiting.");
}

TEST_F(SettingsPage, PictureDialogStartsInThePicturesFolder) {
    TempDir user;
    ScopedEnv home_env("HOME", user.path().string());
    std::filesystem::create_directory(user / "Pictures");
    // Optional, to tell a callback that was not called from one called with an empty name, which
    // is how a cancelled dialog reports.
    std::optional<QString> picked;
    // The call returns with the dialog still open as a child of root, which is what lets the test
    // find and reject it.
    open_picture_dialog(root.get(), [&](const QString& f) { picked = f; });
    auto* dlg = root->findChild<QFileDialog*>();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->directory().absolutePath(), QString::fromStdString((user / "Pictures").string()));
    dlg->reject();
    EXPECT_EQ(picked, QString());
}

TEST_F(SettingsPage, StandardBoxesWearTheDarkLook) {
    Dialogs::standard().warning(root.get(), "Label needed", "Give the alarm a label first.");
    auto* box = root->findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Give the alarm a label first."); // texts stay
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    // Styles are applied when a widget is polished, so this must come before the picture is taken.
    box->ensurePolished();
    const QImage shot = box->grab().toImage();
    // A point close to the corner, where plain background is expected and not text or a button.
    EXPECT_EQ(shot.pixelColor(2, 2).name(), BG);
    box->close();
}

TEST_F(SettingsPage, StartupButtonFollowsTheEntry) {
    // The first run wrote the entry.
    ASSERT_TRUE(startup_exists());
    // The button names what a click will do, not the present state: "Remove" while the entry
    // exists, "Add" when it does not.
    EXPECT_EQ(one<RButton>("startup")->text, "Remove");
    click("startup");
    EXPECT_FALSE(startup_exists());
    EXPECT_TRUE(app->status_line().endsWith("Removed from start at login"));
    EXPECT_EQ(one<RButton>("startup")->text, "Add");
    click("startup");
    EXPECT_TRUE(startup_exists());
    EXPECT_TRUE(app->status_line().endsWith("Tockwell will start at login"));
    EXPECT_EQ(one<RButton>("startup")->text, "Remove");
}

TEST_F(SettingsPage, FixedTexts) {
    std::vector<QString> texts;
    for (QLabel* l : visible<QLabel>())
        texts.push_back(l->text());
    // Compares whole labels, so a text with anything added before or after it does not count.
    auto has = [&](const QString& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    EXPECT_TRUE(has(QString("Data file:  ") + QString::fromStdString(store.file().string())));
    EXPECT_TRUE(has(QString("Tockwell %1  \u2022  Vontrellis | Dravimo").arg(APP_VERSION)));
    // No tray host offscreen: the line says what closing does there.
    EXPECT_TRUE(
        has("This desktop shows no tray icons, so the \u2715 button quits Tockwell (it asks first) and "
            "alarms ring only while it runs."));
    // Holds for a fresh store, in which no sync has run.
    EXPECT_TRUE(has("Not synced yet"));
}

TEST_F(SettingsPage, QuitButtonEndsTheProgram) {
    click("quit");
    EXPECT_TRUE(app->quitting());
}

} // namespace
} // namespace tw::test
