// The calendar link is a secret address: whatever happens, it must not show up
// in the data file, on the error stream or anywhere on screen.
#include "settings_fixture.h"

#include <QAbstractButton>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tw::test {
namespace {

const std::string CAL = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:s1\r\nSUMMARY:Review\r\n"
                        "DTSTART:20260306T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
const char* TOKEN = "private-7c41f0aa93e2";

// Sends file descriptor 2 to a file while it lives.
class CaptureStderr {
public:
    explicit CaptureStderr(const std::filesystem::path& file) : file_(file) {
        std::fflush(stderr);
        saved_ = ::dup(2);
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~CaptureStderr() { restore(); }
    std::string text() {
        restore();
        return read_file(file_);
    }

private:
    void restore() {
        if (saved_ < 0)
            return;
        std::cerr.flush();
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    std::filesystem::path file_;
    int saved_ = -1;
};

// Every text a widget under top carries: labels, entries, buttons, chips, tips.
std::vector<QString> widget_texts(QWidget* top) {
    std::vector<QString> out;
    auto add = [&](QWidget* w) {
        out.push_back(w->toolTip());
        out.push_back(w->windowTitle());
        out.push_back(w->accessibleName());
        if (auto* l = qobject_cast<QLabel*>(w))
            out.push_back(l->text());
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            out.push_back(e->text());
            out.push_back(e->displayText());
            out.push_back(e->placeholderText());
        }
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            out.push_back(b->text());
        if (auto* b = qobject_cast<RButton*>(w))
            out.push_back(b->text);
        if (auto* c = qobject_cast<Chip*>(w))
            out.push_back(c->label);
    };
    add(top);
    for (QWidget* w : top->findChildren<QWidget*>())
        add(w);
    return out;
}

using Secrets = SettingsFixture;

TEST_F(Secrets, TheCalendarLinkIsShownNowhere) {
    std::atomic<int> status{200};
    LoopbackServer server([&](const SeenRequest&) {
        return HttpReply{status, status == 200 ? "OK" : "Server Error", {}, CAL};
    });
    // A second server that is gone again: its port refuses connections.
    std::string refused;
    {
        LoopbackServer gone([](const SeenRequest&) { return HttpReply{}; });
        refused = gone.url(std::string("/") + TOKEN + "/basic.ics");
    }
    const std::string link = server.url(std::string("/") + TOKEN + "/basic.ics");
    TempDir share;
    write_file(share / "version.txt", "9.9.9\nNew look");
    std::vector<QString> lines; // the sync status line after each sync
    std::vector<QString> seen;  // every text on screen after each step
    auto look = [&] {
        seen.push_back(app->status_line());
        for (const auto& text : widget_texts(root.get()))
            seen.push_back(text);
    };
    auto wait_sync = [&] {
        ASSERT_TRUE(wait_until([&] { return !app->settings().calendar_syncing(); }));
        lines.push_back(gstat()->text());
        look();
    };

    CaptureStderr err(dir / "stderr.txt");
    type_link(link);
    click("sync_now"); // works
    wait_sync();
    status = 500;
    click("sync_now"); // the server fails
    wait_sync();
    type_link(refused);
    click("sync_now"); // nothing answers
    wait_sync();
    type_link(link);
    // An update check that offers an install the user declines, then a save.
    answer = false;
    one<QLineEdit>("update_source")->setText(QString::fromStdString(share.path().string()));
    click("check_updates");
    ASSERT_TRUE(wait_until([&] { return !app->settings().update_busy(); }));
    look();
    ASSERT_TRUE(store.save());
    rebuild();
    look();
    const std::string errors = err.text();

    ASSERT_EQ(store.settings()["gcal_url"], link); // the app still knows it
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].startsWith("1 new")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("Sync failed: ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("Sync failed: ")) << lines[2].toStdString();

    std::vector<std::pair<std::string, std::string>> places{
        {"data.json", read_file(dir / "data.json")},
        {"error stream", errors},
        {"status line", app->status_line().toStdString()},
    };
    for (const auto& text : seen)
        places.emplace_back("on screen during the run", text.toStdString());
    for (const auto& box : warnings)
        places.emplace_back("message box", box.toStdString());
    for (const auto& box : questions)
        places.emplace_back("question", box.toStdString());
    for (const auto& [where, text] : places) {
        EXPECT_EQ(text.find(TOKEN), std::string::npos) << where << ": " << text;
        EXPECT_EQ(text.find(link), std::string::npos) << where << ": " << text;
    }
}

} // namespace
} // namespace tw::test
