// The main window's pages and the popup at the pixel ratio this run was started
// with (QT_SCALE_FACTOR): no clipped text, no overlapping controls, and glass and
// backdrop rendered at the screen's own resolution. With TOCKWELL_SHOTS set, each
// screen is also saved there as a PNG.
#include "controls/buttons.h"
#include "look/backdrop.h"
#include "look/fonts.h"
#include "support/app_fixture.h"

#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>

namespace tw {
namespace {

// The fixture supplies store, app and root. The test fills the store first, calls start(), and
// then passes each page's window to check(), which walks the live widget tree, so a new control is
// covered without being named here.
class Screens : public test::AppFixture {
protected:
    // Must run before start(), so that the pages are built from these entries. The titles are long
    // to put pressure on the label widths, and the third alarm is disabled so that this look is
    // measured too.
    void fill_store() {
        Json a = alarm_at("a1", "2026-03-05", "14:30", "Weekly");
        a["title"] = "Quarterly review with the finance team";
        a["category"] = "Meeting";
        a["priority"] = "Critical";
        a["location"] = "Room 4, second floor";
        a["details"] = "Bring the Q3 figures and the signed minutes.";
        store.alarms().push_back(a);
        Json b = alarm_at("a2", "2026-03-06", "08:00", "Daily");
        b["title"] = "Blood pressure tablet";
        b["category"] = "Medicine";
        store.alarms().push_back(b);
        Json c = alarm_at("a3", "2026-03-09", "10:15", "Weekdays");
        c["title"] = "Call the landlord about the boiler";
        c["category"] = "Call";
        c["enabled"] = false;
        store.alarms().push_back(c);
        store.notes().push_back(
            Json{{"id", "n1"},
                 {"text", "Renew the car insurance before the 20th.\nAsk for the no-claims letter."},
                 {"color", "#ffd166"},
                 {"created", "2026-03-01 10:00:00"}});
    }

    // Names a widget by its chain of parents, outermost first, for failure messages. The loop
    // climbs from w and puts each parent in front, giving for example "QWidget > QLabel#gstat"; a
    // widget without an object name shows just its class.
    static std::string where(const QWidget* w) {
        std::string out;
        for (const QWidget* p = w; p; p = p->parentWidget())
            out = std::string(p->metaObject()->className()) +
                  (p->objectName().isEmpty() ? "" : "#" + p->objectName().toStdString()) +
                  (out.empty() ? "" : " > " + out);
        return out;
    }

    // Every shown label fits its text; shown siblings in one layout never overlap;
    // every rendered tile matches its control at device resolution.
    void check(QWidget* top, const std::string& screen) {
        SCOPED_TRACE(screen);
        const double dpr = top->devicePixelRatioF();
        for (QLabel* l : top->findChildren<QLabel*>()) {
            // isVisibleTo(top) depends on the widgets between the label and top, not on whether
            // top itself is on screen. Picture labels are skipped because their size says nothing
            // about clipped text.
            if (!l->isVisibleTo(top) || l->text().isEmpty() || !l->pixmap().isNull())
                continue;
            const QSize hint = l->sizeHint();
            // A wrapped label's size hint assumes a width of Qt's choosing, so its height is asked
            // for at the width it really has.
            if (l->wordWrap())
                EXPECT_LE(l->heightForWidth(l->width()), l->height())
                    << where(l) << " \"" << l->text().toStdString() << "\"";
            else
                EXPECT_TRUE(hint.width() <= l->width() && hint.height() <= l->height())
                    << where(l) << " \"" << l->text().toStdString() << "\" needs " << hint.width() << "x"
                    << hint.height() << ", has " << l->width() << "x" << l->height();
        }
        QList<QWidget*> all = top->findChildren<QWidget*>();
        // findChildren leaves out top itself, whose own layout has to be checked as well.
        all.push_back(top);
        for (QWidget* parent : all) {
            QLayout* lay = parent->layout();
            if (!parent->isVisibleTo(top) || !lay)
                continue;
            std::vector<QWidget*> kids;
            // widget() is null for spacers and nested layouts, which have no geometry of their own
            // to compare here.
            for (int i = 0; i < lay->count(); ++i)
                if (QWidget* w = lay->itemAt(i)->widget(); w && w->isVisibleTo(top))
                    kids.push_back(w);
            // Starting j after i tests each pair once and never a widget against itself.
            // Neighbours that merely touch do not intersect.
            for (size_t i = 0; i < kids.size(); ++i)
                for (size_t j = i + 1; j < kids.size(); ++j)
                    EXPECT_FALSE(kids[i]->geometry().intersects(kids[j]->geometry()))
                        << where(kids[i]) << " overlaps " << where(kids[j]);
        }
        for (RButton* b : top->findChildren<RButton*>()) {
            if (!b->isVisibleTo(top) || b->image.isNull())
                continue;
            EXPECT_DOUBLE_EQ(b->image.devicePixelRatio(), dpr) << where(b);
            // Logical size times ratio, rounded: a 101x35 button at 1.5 is 151.5x52.5, so its tile
            // must be 152x53 pixels.
            EXPECT_EQ(b->image.size(), (QSizeF(b->size()) * dpr).toSize()) << where(b);
        }
        if (const QByteArray shots = qgetenv("TOCKWELL_SHOTS"); !shots.isEmpty()) {
            QDir().mkpath(QString::fromUtf8(shots));
            top->grab().save(QString("%1/%2@%3.png")
                                 .arg(QString::fromUtf8(shots), QString::fromStdString(screen))
                                 .arg(dpr));
        }
    }
};

TEST_F(Screens, EveryPageAndThePopupFitAtThisRatio) {
    ASSERT_TRUE(QGuiApplication::primaryScreen());
    ASSERT_TRUE(register_fonts()); // as the program does at start
    fill_store();
    start();
    ASSERT_TRUE(wait_until([&] { return root->isVisible(); }));
    for (const char* page : {"alarms", "calendar", "notes", "form", "settings"}) {
        app->show(page);
        // Let the backdrop render and the deferred repaints run.
        wait_until([&] { return false; }, 300);
        check(root.get(), page);
        // The backdrop is rendered for this window at the screen's own resolution.
        const QImage back = BACKDROP.image_for(root->width(), root->height(), root->devicePixelRatioF());
        // image_for takes logical sizes and the ratio, while the image's size() counts device
        // pixels, so the expected size is scaled here.
        EXPECT_EQ(back.size(), (QSizeF(root->size()) * root->devicePixelRatioF()).toSize());
    }
    // An empty store gives the empty states.
    store.alarms().clear();
    store.notes().clear();
    for (const char* page : {"alarms", "notes"}) {
        app->show(page);
        // The predicate is never true, so this is a plain pause for the full timeout, and its
        // result is ignored on purpose.
        wait_until([&] { return false; }, 200);
        check(root.get(), std::string(page) + "_empty");
    }

    // The popup, full screen.
    Json due = alarm_at("r1", "2026-03-05", "09:05", "Weekly");
    // The alarm's time, 09:05 on 5 March, is the moment the fixture's clock stands at, so it is
    // due as soon as the app starts.
    due["title"] = "Board review";
    due["priority"] = "High";
    due["category"] = "Meeting";
    due["location"] = "Room 4";
    due["details"] = "Bring the Q3 figures and the signed minutes.";
    due["created"] = "2026-03-01T08:30:00";
    // The app goes before the window it works on. The store outlives both, so the alarm added next
    // is already there when start() builds a new pair.
    app.reset();
    root.reset();
    store.alarms().push_back(due);
    start();
    // Nothing opens the popup by hand; the due alarm has to raise it. The size is asserted before
    // popups()[0] is read.
    ASSERT_TRUE(wait_until([&] { return app->popups().size() == 1; }));
    QWidget* popup = app->popups()[0];
    ASSERT_TRUE(wait_until([&] { return popup->isVisible(); }));
    wait_until([&] { return false; }, 300);
    check(popup, "popup");
}

} // namespace
} // namespace tw
