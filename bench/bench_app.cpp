// The program's own windows, offscreen: building the Alarms page with 200 alarms and
// the Calendar page with 300 alarms in its month (from show to laid out and painted),
// the Alarms, Calendar and Notes pages at 1k to 100k alarms,
// and an alarm falling due to its popup painted, the first generation of its sound
// included.
#include "app/app.h"
#include "app/main_window.h"
#include "model/rules.h"
#include "model/store.h"
#include "ringing/alarm_popup.h"
#include "ringing/ringer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace tw;
namespace fs = std::filesystem;

const LocalDateTime NOW = make_dt(2026, 3, 5, 9, 5);

// A fresh data folder under the temporary directory, removed at the end.
struct Folder {
    fs::path dir;
    explicit Folder(const std::string& name) : dir(fs::temp_directory_path() / ("tockwell-bench-" + name)) {
        fs::remove_all(dir);
        fs::create_directories(dir / "sounds");
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Dialogs silent() {
    return {
        [](QWidget*, const QString&, const QString&) {}, [](QWidget*, const QString&, const QString&) {},
        [](QWidget*, const QString&, const QString&, std::function<void(bool)> answered) { answered(true); }};
}

// n alarms from NOW on, one every step minutes, all in the future.
Json alarms(int n, int step_minutes) {
    Json out = Json::array();
    const char* repeats[] = {"Once", "Daily", "Weekdays", "Weekly", "Monthly"};
    for (int i = 0; i < n; ++i) {
        Json a = new_alarm(Json::object(), NOW, NOW + std::chrono::minutes(step_minutes * (i + 1)));
        a["title"] = "Team meeting #" + std::to_string(i);
        a["location"] = "Room " + std::to_string(i % 12);
        a["repeat"] = repeats[i % 5];
        out.push_back(std::move(a));
    }
    return out;
}

// An App over its own store, its main window shown at its own size.
struct Program {
    Folder folder;
    Store store;
    FixedClock clock{NOW};
    MainWindow root;
    std::unique_ptr<App> app;

    Program(const std::string& name, Json list, bool shown = true, Json notes = Json::array())
        : folder(name), store(folder.dir / "data.json") {
        store.settings()["startup_done"] = true;
        store.settings()["auto_update"] = false;
        store.settings()["force_volume"] = false;
        store.alarms() = std::move(list);
        store.notes() = std::move(notes);
        store.save();
        RINGER.set_sound_dir(folder.dir / "sounds");
        app = std::make_unique<App>(&root, store, clock, silent());
        if (shown)
            root.show();
        settle();
    }
    ~Program() {
        for (QWidget* w : app->popups())
            delete w;
        RINGER.stop();
        app.reset();
        // The pages' widgets before any event is delivered: their queued callbacks
        // hold the pages, which went with the App. (The program's own window goes
        // right after its App, with no event loop in between.)
        qDeleteAll(root.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
        settle();
    }
    static void settle() {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
};

// show(key), then the layouts, the queued shows and the paint the user waits for.
void page(benchmark::State& state, const std::string& key, Json list, Json notes = Json::array()) {
    Program p("page-" + key, std::move(list), true, std::move(notes));
    p.app->show(key == "alarms" ? "calendar" : "alarms");
    Program::settle();
    for (auto _ : state) {
        p.app->show(key);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        state.PauseTiming();
        // The old page goes outside the measurement.
        Program::settle();
        state.ResumeTiming();
    }
}

void BM_AlarmsPage200(benchmark::State& state) {
    page(state, "alarms", alarms(200, 45));
}
BENCHMARK(BM_AlarmsPage200)->Unit(benchmark::kMillisecond)->UseRealTime();

// 300 alarms within the month on screen: about ten a day.
void BM_CalendarPage300(benchmark::State& state) {
    page(state, "calendar", alarms(300, 24 * 60 * 20 / 300));
}
BENCHMARK(BM_CalendarPage300)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same pages as the data grows. Alarms one an hour from NOW on: over years.
void BM_AlarmsPageAtScale(benchmark::State& state) {
    page(state, "alarms", alarms(static_cast<int>(state.range(0)), 60));
}
BENCHMARK(BM_AlarmsPageAtScale)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_CalendarPageAtScale(benchmark::State& state) {
    page(state, "calendar", alarms(static_cast<int>(state.range(0)), 60));
}
BENCHMARK(BM_CalendarPageAtScale)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// n notes, every other one with an alarm; their alarms come last in the list, where
// a search from the front finds them latest.
void BM_NotesPage(benchmark::State& state) {
    const int n_notes = static_cast<int>(state.range(0));
    Json list = alarms(static_cast<int>(state.range(1)) - n_notes / 2, 60);
    Json notes = Json::array();
    for (int i = 0; i < n_notes; ++i) {
        const std::string id = "note" + std::to_string(i);
        notes.push_back(Json{{"id", id},
                             {"title", "Note " + std::to_string(i)},
                             {"body", "Remember the milk, the eggs and the bread.\nSecond line."},
                             {"color", "#ffd166"},
                             {"created", "2026-02-01 08:00:00"}});
        if (i % 2 == 0) {
            Json a = new_alarm(Json::object(), NOW, NOW + std::chrono::hours(i + 1));
            a["note_id"] = id;
            list.push_back(std::move(a));
        }
    }
    page(state, "notes", std::move(list), std::move(notes));
}
BENCHMARK(BM_NotesPage)
    ->Args({100, 1000})
    ->Args({1000, 10000})
    ->Args({100, 100000})
    ->Args({10000, 100000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Catches the first paint of any widget inside an alarm popup.
class PopupPaint : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType() &&
            qobject_cast<AlarmPopup*>(static_cast<QWidget*>(o)->window()))
            painted = true;
        return false;
    }
};

// From the scheduler tick that finds the alarm due to its popup painted, with
// 200 other alarms in the store and the window hidden in the tray.
void BM_DueToPopup(benchmark::State& state) {
    Json list = alarms(200, 45);
    Json due = new_alarm(Json::object(), NOW, NOW);
    due["id"] = "due";
    due["title"] = "Due now";
    list.push_back(due);
    Program p("popup", std::move(list), false);
    PopupPaint watch;
    qApp->installEventFilter(&watch);
    for (auto _ : state) {
        state.PauseTiming();
        for (QWidget* w : p.app->popups()) {
            p.app->popup_closed("due");
            delete w;
        }
        p.app->popup_closed("due");
        RINGER.stop();
        Json* a = p.store.get("due");
        (*a)["last_fired"] = nullptr;
        p.store.upsert(*a);
        std::error_code ec;
        for (const auto& f : fs::directory_iterator(p.folder.dir / "sounds", ec))
            fs::remove(f.path(), ec); // the sound is made again, as on its first ring
        watch.painted = false;
        state.ResumeTiming();

        p.app->_scheduler();
        QElapsedTimer waited;
        waited.start();
        while (!watch.painted && waited.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!watch.painted) {
            state.SkipWithError("the popup never painted");
            break;
        }
    }
    qApp->removeEventFilter(&watch);
    if (p.app->popups().empty())
        state.SkipWithError("no popup opened");
}
BENCHMARK(BM_DueToPopup)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
