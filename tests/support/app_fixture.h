// An App on a temporary data file, a fixed clock and answered message boxes.
#pragma once

#include "app/app.h"
#include "app/main_window.h"
#include "model/rules.h"
#include "model/store.h"
#include "pages/alarms.h"
#include "pages/calendar.h"
#include "pages/editor.h"
#include "pages/notes.h"
#include "pages/settings.h"
#include "ringing/alarm_popup.h"
#include "ringing/ringer.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace tw::test {

// Member order matters here: members are built top to bottom and destroyed in reverse. The store
// gets a path in dir, so dir must come before it, and config points into home, so the variable is
// put back before home is deleted.
class AppFixture : public ::testing::Test {
protected:
    TempDir home;
    ScopedEnv config{"XDG_CONFIG_HOME", (home / "config").string()};
    TempDir dir;
    FixedClock clock{*parse_iso("2026-03-05T09:05:00")};
    // Each entry is "title|message", as recorded by the callbacks in dialogs().
    std::vector<QString> warnings, questions;
    bool answer = true;
    // With hold_questions set, questions stay open (as a real box does) until the
    // test answers them from open_questions.
    bool hold_questions = false;
    std::vector<std::function<void(bool)>> open_questions;
    Store store{dir / "data.json"};
    std::unique_ptr<MainWindow> root;
    std::unique_ptr<App> app;

    Dialogs dialogs() {
        // The first two callbacks both record into warnings, so a test can't tell from it which
        // kind of box was shown. The lambdas capture this and must not outlive the fixture.
        return {[this](QWidget*, const QString& t, const QString& m) { warnings.push_back(t + "|" + m); },
                [this](QWidget*, const QString& t, const QString& m) { warnings.push_back(t + "|" + m); },
                [this](QWidget*, const QString& t, const QString& m, std::function<void(bool)> done) {
                    // Recorded before done runs, so if the answer leads to another question, the
                    // entries stay in the order they were asked.
                    questions.push_back(t + "|" + m);
                    if (hold_questions)
                        open_questions.push_back(std::move(done));
                    else
                        done(answer);
                }};
    }

    // An alarm at date/time, not yet stored.
    Json alarm_at(const char* id, const char* date, const char* time, const char* repeat = "Once") {
        // Starts from new_alarm() at the fixed clock's time, then overwrites the five fields a
        // test cares about.
        Json a = new_alarm(Json::object(), clock.now());
        a["id"] = id;
        a["title"] = std::string("alarm ") + id;
        a["date"] = date;
        a["time"] = time;
        a["repeat"] = repeat;
        return a;
    }

    // Saves the store before the window and App are built on it, so data a test puts in beforehand
    // is written first.
    void start(bool show = true) {
        store.save();
        root = std::make_unique<MainWindow>();
        app = std::make_unique<App>(root.get(), store, clock, dialogs());
        if (show) {
            root->show();
            QApplication::processEvents();
        }
    }

    template <typename W> std::vector<W*> visible(const char* name = nullptr) {
        std::vector<W*> out;
        // isVisibleTo() asks whether a widget would show if root were shown, so this also works
        // after start(false). A null name matches every W.
        for (W* w : root->findChildren<W*>())
            if (w->isVisibleTo(root.get()) && (!name || w->objectName() == name))
                out.push_back(w);
        return out;
    }

    // Runs the event loop until done() holds; a generous limit for busy machines.
    static bool wait_until(const std::function<bool()>& done, int limit_ms = 10000) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            // Checked only after done() fails, so a condition that already holds returns true
            // without running any events.
            if (t.elapsed() > limit_ms)
                return false;
            QApplication::processEvents();
            QThread::msleep(5);
        }
        return true;
    }

    // Popups go first, while the App still exists, then the shared ringer is stopped. App was
    // given root's raw pointer, so it is destroyed before the window.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<AlarmPopup*>(w))
                delete p;
        RINGER.stop();
        app.reset();
        root.reset();
        QApplication::processEvents();
    }
};

} // namespace tw::test
