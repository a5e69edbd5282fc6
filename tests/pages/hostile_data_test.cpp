// A data file written by hand or by another program: every field of every record
// and every setting of a wrong type. Every page still opens, the clock and the
// scheduler still run, and no odd value is rewritten behind the user's back.
#include "support/app_fixture.h"
#include "pages/shell.h"

namespace tw::test {
namespace {

// Values of every JSON type but the one each key is meant to have.
Json wrong_for(const Json& right) {
    Json all = Json::array({nullptr, true, 7, -1e300, "text", Json::array({1}), Json::object({{"k", 1}})});
    Json out = Json::array();
    for (const Json& v : all)
        if (v.type() != right.type() && !(v.is_number() && right.is_number()))
            out.push_back(v);
    return out;
}

class HostileData : public AppFixture {
protected:
    void every_page() {
        for (const Tab& tab : TabBar::TABS) {
            app->show(tab.key);
            QApplication::processEvents();
        }
        app->_clock();
        app->_scheduler();
        app->show("alarms");
        QApplication::processEvents();
    }
};

TEST_F(HostileData, SettingsOfTheWrongTypeOpenEveryPage) {
    for (const auto& [key, right] : DEFAULT_SETTINGS().items()) {
        for (const Json& bad : wrong_for(right)) {
            SCOPED_TRACE(key + " = " + bad.dump());
            store.settings()[key] = bad;
            store.alarms() = Json::array({alarm_at("a1", "2026-03-05", "09:30")});
            start();
            every_page();
            TearDown();
            store.settings()[key] = right;
        }
    }
}

TEST_F(HostileData, RecordFieldsOfTheWrongTypeAreShownAndKept) {
    Json base = alarm_at("a1", "2026-03-05", "09:30", "Daily");
    base["note_id"] = "n1";
    Json alarms = Json::array();
    int n = 0;
    for (const auto& [key, right] : base.items())
        for (const Json& bad : wrong_for(right.is_null() ? Json("2026-03-05T09:00:00") : right)) {
            Json a = base;
            a[key] = bad;
            if (key != "id")
                a["id"] = "w" + std::to_string(n++);
            alarms.push_back(a);
        }
    Json note = {{"id", "n1"}, {"title", 5}, {"body", Json::array()}, {"color", 3}, {"pinned", "yes"}};
    Json odd_note = {{"id", 12}, {"title", nullptr}, {"body", 1.5}, {"created", Json::object()}};
    store.alarms() = alarms;
    store.notes() = Json::array({note, odd_note, 42, "not a note"});
    start();
    every_page();
    for (const Json& a : alarms)
        if (auto id = text_of(a, "id"))
            app->open_form(*id);
    QApplication::processEvents();
    app->show("alarms");
    QApplication::processEvents();
    // Nothing the user did not touch was rewritten.
    Store reread(dir / "data.json");
    EXPECT_EQ(reread.notes(), store.notes());
    for (const Json& a : alarms) {
        if (!a["id"].is_string())
            continue;
        const Json* kept = reread.get(a["id"].get<std::string>());
        ASSERT_TRUE(kept) << a.dump();
        EXPECT_EQ(*kept, a);
    }
}

} // namespace
} // namespace tw::test
