// The Settings page on screen, with helpers to find and press its controls.
#pragma once

#include "support/app_fixture.h"
#include "controls/buttons.h"
#include "controls/chips.h"
#include "feed/loopback_server.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace tw::test {

class SettingsFixture : public AppFixture {
protected:
    void SetUp() override {
        start();
        rebuild();
    }

    // Shows the page again; a new page's widgets appear once events have run.
    void rebuild() {
        app->show("settings");
        QApplication::processEvents();
    }

    // The one widget of type W with that object name on the page (shown or not).
    template <typename W> W* one(const std::string& name) {
        auto found = root->findChildren<W*>(QString::fromStdString(name));
        if (found.size() != 1)
            ADD_FAILURE() << found.size() << " widgets named " << name;
        return found.empty() ? nullptr : found[0];
    }

    void click(const char* button) {
        RButton* b = one<RButton>(button);
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
        QApplication::processEvents();
    }

    void click_chip(const char* bar_key, const Json& value) {
        ChipBar* bar = one<ChipBar>(std::string("chips:") + bar_key);
        ASSERT_NE(bar, nullptr);
        for (Chip* chip : bar->chips)
            if (chip->value == value) {
                QTest::mouseClick(chip, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no chip " << value.dump() << " in " << bar_key;
    }

    // Types the link into the calendar entry and presses Return.
    void type_link(const std::string& link) {
        QLineEdit* entry = one<QLineEdit>("gcal_url");
        entry->setFocus();
        entry->selectAll();
        QTest::keyClicks(entry, QString::fromStdString(link));
        QTest::keyClick(entry, Qt::Key_Return);
    }

    QLabel* gstat() { return one<QLabel>("gstat"); }

    static std::string colour_of(QLabel* l) {
        return l->palette().color(QPalette::WindowText).name().toStdString();
    }

    // data.json as it is on disk now.
    Json on_disk() { return Json::parse(read_file(dir / "data.json")); }
};

} // namespace tw::test
