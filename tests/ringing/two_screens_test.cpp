/*
 * Checks alarm popups on a two-screen desktop: the popup fills the screen holding the pointer, and
 * a cover fills the other and tells which way the popup lies. One test drives the running app
 * through both placements, reusing it on the second pass. The other feeds plain rectangles to the
 * direction helper, though the fixture still skips it unless there are exactly two screens.
 */
#include "ringing/cover.h"
#include "support/app_fixture.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace tw {
namespace {

class TwoScreens : public test::AppFixture {
protected:
    void SetUp() override {
        if (QGuiApplication::screens().size() != 2)
            GTEST_SKIP() << "needs the two-screen offscreen configuration";
    }
    static QScreen* named(const char* name) {
        for (QScreen* s : QGuiApplication::screens())
            if (s->name() == name)
                return s;
        return nullptr;
    }
};

TEST_F(TwoScreens, PopupTakesThePointersScreenAndCoversTheOther) {
    for (const char* where : {"RIGHT", "LEFT"}) {
        SCOPED_TRACE(where);
        QScreen* popup_screen = named(where);
        // The screens must be named LEFT and RIGHT, since named() returns null for an unknown
        // name.
        QCursor::setPos(popup_screen->geometry().center());
        if (QGuiApplication::screenAt(QCursor::pos()) != popup_screen)
            GTEST_SKIP() << "the platform cannot move the pointer";
        store.alarms().clear();
        store.alarms().push_back(alarm_at(where, "2026-03-05", "09:00"));
        // The first pass has no app yet and starts one; the second runs the scheduler by hand to
        // raise the new alarm.
        if (!app)
            start();
        else
            app->_scheduler();
        auto* p = qobject_cast<AlarmPopup*>(app->popups().back());
        ASSERT_TRUE(p);
        EXPECT_EQ(p->screen(), popup_screen);
        EXPECT_EQ(p->geometry(), popup_screen->geometry());
        ASSERT_EQ(p->covers().size(), 1u);
        AlarmCover* c = p->covers()[0];
        QScreen* other = c->covered();
        EXPECT_NE(other, popup_screen);
        EXPECT_EQ(c->geometry(), other->geometry());
        EXPECT_TRUE(c->windowFlags() & Qt::WindowStaysOnTopHint);
        // Each comparison works both ways: for LEFT the text must contain "to the left" and must
        // lack "to the right".
        EXPECT_EQ(c->pointer_text().contains("to the left"), std::string(where) == "LEFT");
        EXPECT_EQ(c->pointer_text().contains("to the right"), std::string(where) == "RIGHT");
        // It refuses to close like the popup, and blinks with it.
        EXPECT_FALSE(c->close());
        const QImage on = c->grab().toImage();
        p->_blink();
        p->_blink();
        EXPECT_NE(c->grab().toImage(), on);
        // QPointer turns null when the cover is deleted, so the check after the snooze accepts
        // either a destroyed or a hidden cover.
        QPointer<AlarmCover> guard(c);
        p->_snooze(5);
        QApplication::processEvents();
        EXPECT_TRUE(guard.isNull() || !guard->isVisible()) << "the cover outlived the answer";
    }
}

TEST_F(TwoScreens, DirectionPointsFromTheCoverToThePopup) {
    // Qt's y axis grows downward, so the rectangle starting at y = 1080 lies below the one at 0.
    const QRect left(0, 0, 1920, 1080), right(1920, 0, 1920, 1080), below(0, 1080, 1920, 1080);
    EXPECT_EQ(direction_to(left, right), "to the right");
    EXPECT_EQ(direction_to(right, left), "to the left");
    EXPECT_EQ(direction_to(left, below), "below");
    EXPECT_EQ(direction_to(below, left), "above");
}

} // namespace
} // namespace tw
