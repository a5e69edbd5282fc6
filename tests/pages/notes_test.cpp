// Sticky notes: the page, the modal editor with its reminder, and pinned notes.
#include "controls/buttons.h"
#include "controls/chips.h"
#include "controls/scroll_area.h"
#include "look/display.h"
#include "pages/notes.h"
#include "pages/shell.h"
#include "support/app_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

// Exercises sticky notes through the running program: cards on the notes page, the modal editor
// and the pinned windows. A test puts notes, and alarms tied to them by note_id, into the store,
// starts the program, opens an editor with edit() and calls its save(). A reminder is an ordinary
// alarm record, so many checks look at notes and alarms together to see that the link is made,
// kept or removed. The clock stands at 09:05 on 5 March 2026 until a test advances it. Editors and
// pinned notes are windows of their own, so TearDown() removes them before the program goes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tw {
namespace {

using namespace std::chrono;

class Notes : public test::AppFixture {
protected:
    // Builds a note record with a fixed colour and creation time, so tests differ only in id,
    // title and body.
    Json note(const char* id, const char* title, const char* body) {
        return Json{{"id", id},
                    {"title", title},
                    {"body", body},
                    {"color", "#4ecdc4"},
                    {"created", "2026-03-01 10:00:00"}};
    }
    // An empty id opens the editor on a new note. The cast gives null if the page returns
    // something other than a NoteEditor.
    NoteEditor* edit(const std::string& id = {}) {
        auto* ed = qobject_cast<NoteEditor*>(app->notes().note_editor(id));
        QApplication::processEvents();
        return ed;
    }
    void TearDown() override {
        // Pinned notes are built on app->notes(), so they have to be gone before the base class
        // takes the program down. topLevelWidgets() returns a list of its own, which stays valid
        // while the windows in it are deleted.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<NoteEditor*>(w) || qobject_cast<PinnedNote*>(w))
                delete w;
        QTest::qWait(60); // the page area's delayed backdrop paint needs the window
        AppFixture::TearDown();
    }
};

// Blank input never overwrites or creates anything: a new note with no text is dropped, and an
// existing one whose fields were cleared to white space keeps its stored title and body.
TEST_F(Notes, EmptyNewNoteAddsNothingAndClearedNoteStays) {
    store.notes().push_back(note("n1", "Milk", "two litres"));
    start();
    QPointer<NoteEditor> ed = edit();
    ed->save();
    QApplication::processEvents();
    // The QPointer turns null if closing has already deleted the editor; otherwise it must at
    // least be hidden.
    EXPECT_TRUE(ed.isNull() || !ed->isVisible());
    EXPECT_EQ(store.notes().size(), 1u);

    ed = edit("n1");
    EXPECT_EQ(ed->title_edit->text(), "Milk");
    ed->title_edit->setText("  ");
    ed->body_edit->setPlainText("\n\t");
    ed->save();
    EXPECT_EQ(store.notes()[0]["title"], "Milk");
    EXPECT_EQ(store.notes()[0]["body"], "two litres");
}

TEST_F(Notes, CardsCutLongBodiesAndNameUntitledNotes) {
    // One character over the limit of 200, the shortest body that has to be cut. A body of exactly
    // 200 is checked further down and stays whole.
    std::string long_body(201, 'x');
    store.notes().push_back(note("a", "", long_body.c_str()));
    store.notes().push_back(note("b", "Title only", ""));
    start();
    app->show("notes");
    QApplication::processEvents();
    auto bodies = visible<QLabel>("note_body");
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0]->text(), QString(200, 'x') + "...");
    EXPECT_EQ(bodies[1]->text(), "");
    EXPECT_EQ(card_body(std::string(200, 'y')), QString(200, 'y'));
    // Characters, not UTF-16 units: an emoji is one and is never cut in half.
    const std::string emoji = "\U0001F600";
    // 199 letters and the emoji make 200 characters, though the emoji takes two UTF-16 units and
    // the string 201. Counting units would cut here. With one more letter the cut falls after the
    // emoji.
    EXPECT_EQ(card_body(std::string(199, 'y') + emoji), QString(199, 'y') + QString::fromStdString(emoji));
    EXPECT_EQ(card_body(std::string(199, 'y') + emoji + "z"),
              QString(199, 'y') + QString::fromStdString(emoji) + "...");
    bool untitled = false;
    for (QLabel* l : visible<QLabel>())
        untitled = untitled || l->text() == "Note";
    EXPECT_TRUE(untitled);
}

// Each chip must lie inside the parent's rectangle and clear of the chips before it, which for
// eight chips compares all 28 pairs.
TEST_F(Notes, SnoozeChipsFitTheEditorWithoutOverlapping) {
    start();
    NoteEditor* ed = edit();
    // The chips belong to the reminder part, so it is opened before anything is measured.
    ed->flip_remind(true);
    ed->show();
    QApplication::processEvents();
    ASSERT_EQ(ed->chips->chips.size(), 8u);
    const QRect inside = ed->chips->parentWidget()->rect();
    std::vector<QRect> boxes;
    for (Chip* c : ed->chips->chips) {
        // Positions are mapped to the parent of the bar, so that they share coordinates with the
        // rectangle they have to fit in.
        const QRect box(c->mapTo(ed->chips->parentWidget(), QPoint(0, 0)), c->size());
        EXPECT_TRUE(inside.contains(box)) << c->label.toStdString();
        for (const QRect& other : boxes)
            EXPECT_FALSE(other.intersects(box)) << c->label.toStdString();
        boxes.push_back(box);
    }
}

// Saving writes two records, the note and an alarm carrying its id. The body loses the spaces at
// its ends but keeps its tags as typed text. Two days on from the 5th is the 7th, and 09:00 is the
// time the wheel offers when it is not touched.
TEST_F(Notes, NewNoteWithReminderMakesAnAlarm) {
    start();
    NoteEditor* ed = edit();
    ed->title_edit->setText("Call mum");
    ed->body_edit->setPlainText("  about <b>Sunday</b>  ");
    ed->pick(NOTE_COLORS[2]);
    ed->flip_remind(true);
    ed->step_day(2);
    ed->snooze_min = 10;
    ed->save();
    ASSERT_EQ(store.notes().size(), 1u);
    const Json& n = store.notes()[0];
    EXPECT_EQ(n["body"], "about <b>Sunday</b>");
    EXPECT_EQ(n["color"], "#ff77b7");
    EXPECT_EQ(n["created"], "2026-03-05 09:05:00");
    EXPECT_EQ(n["id"].get<std::string>().size(), 10u);
    // The note's id is made at saving, so the alarm is found through it and not by a name known
    // beforehand.
    const Json* a = store.alarm_for_note(n["id"].get<std::string>());
    ASSERT_TRUE(a);
    EXPECT_EQ((*a)["date"], "2026-03-07");
    EXPECT_EQ((*a)["time"], "09:00");
    EXPECT_EQ((*a)["category"], "Personal");
    EXPECT_EQ((*a)["title"], "Call mum");
    EXPECT_EQ((*a)["snooze_min"], 10);
    EXPECT_TRUE(app->status_line().endsWith("Note saved \u2022 reminder 07 Mar 09:00 AM"));
    EXPECT_EQ(app->page_on_screen(), "notes");
    app->show("notes");
    QApplication::processEvents();
    auto badge = visible<QLabel>("note_badge");
    ASSERT_EQ(badge.size(), 1u);
    EXPECT_EQ(badge[0]->text(), "\u25C9  07 Mar, 09:00 AM");
}

// Cards are built in batches as the view nears the end of the list. More than two batches of notes
// make sure that the first build cannot be the whole list. Every third note has an alarm, so the
// badges can be checked across batches.
TEST_F(Notes, ALongListBuildsItsCardsAsTheViewNearsTheirEndWithEachNotesFirstAlarm) {
    const int n = static_cast<int>(NOTE_CARD_BATCH) * 2 + 5;
    for (int i = 0; i < n; ++i) {
        const std::string id = "n" + std::to_string(i);
        store.notes().push_back(note(id.c_str(), ("Note " + std::to_string(i)).c_str(), ""));
        if (i % 3 == 0) {
            Json a = alarm_at(("a" + std::to_string(i)).c_str(), "2026-03-06", "18:30");
            a["note_id"] = id;
            store.alarms().push_back(a);
        }
    }
    // A second alarm for the last note with one: its card shows the first.
    Json later = alarm_at("later", "2026-03-09", "07:00");
    // Rounds down to the last multiple of three: were n 65, (65 - 1) / 3 * 3 would give 63, the
    // last note with an alarm.
    later["note_id"] = "n" + std::to_string((n - 1) / 3 * 3);
    store.alarms().push_back(later);
    start();
    app->show("notes");
    QApplication::processEvents();
    // Searches all children and not just the visible ones, since a built card may be scrolled out
    // of view. The space after "Note" keeps out labels that merely say "Note".
    auto titles = [&] {
        std::vector<std::string> out;
        for (QLabel* l : root->findChildren<QLabel*>())
            if (l->text().startsWith("Note "))
                out.push_back(l->text().toStdString());
        return out;
    };
    const size_t first = titles().size();
    EXPECT_GE(first, NOTE_CARD_BATCH);
    EXPECT_LT(first, static_cast<size_t>(n));
    ASSERT_GT(app->shell()->scroll()->bar->maximum(), 0);
    // The maximum grows as cards are added, so it is read again on each pass. The limit of 20
    // passes ends the loop if no more cards come, and the comparison below then fails.
    for (int i = 0; i < 20 && titles().size() < static_cast<size_t>(n); ++i) {
        app->shell()->scroll()->bar->setValue(app->shell()->scroll()->bar->maximum());
        QApplication::processEvents();
    }
    std::vector<std::string> want;
    for (int i = 0; i < n; ++i)
        want.push_back("Note " + std::to_string(i));
    EXPECT_EQ(titles(), want);
    const auto badges = root->findChildren<QLabel*>("note_badge");
    // Notes 0, 3, 6 and so on have an alarm, which is n / 3 rounded up: for n = 65, (65 + 2) / 3
    // gives 22. The extra alarm must not add a badge.
    EXPECT_EQ(badges.size(), static_cast<size_t>((n + 2) / 3));
    // The last of these notes also has an alarm on 9 March; showing the 6th proves that its first
    // alarm was used.
    for (QLabel* b : badges)
        EXPECT_EQ(b->text(), "\u25C9  06 Mar, 06:30 PM");
}

// Follows one reminder through three saves: kept on, it updates its alarm in place; switched off,
// the alarm is deleted; switched on again, it gets a new alarm with a new id and not the old one
// back.
TEST_F(Notes, ReminderOffDeletesTheAlarmAndOnAgainMakesANewOne) {
    store.notes().push_back(note("n1", "Milk", ""));
    Json a = alarm_at("alarm1", "2026-03-06", "18:30");
    a["note_id"] = "n1";
    a["done"] = true;
    a["priority"] = "Critical";
    store.alarms().push_back(a);
    start();
    NoteEditor* ed = edit("n1");
    EXPECT_TRUE(ed->remind);
    EXPECT_EQ(ed->wheel->get(), (std::pair{18, 30}));
    // isVisibleTo() asks whether the box would show inside the editor, which holds even if the
    // editor itself is not on screen.
    EXPECT_TRUE(ed->remind_box->isVisibleTo(ed));
    ed->save(); // saving a done alarm makes it pending again, keeping its priority
    // The default of true makes a missing done field fail the check as well.
    EXPECT_EQ(store.get("alarm1")->value("done", true), false);
    EXPECT_EQ((*store.get("alarm1"))["priority"], "Critical");

    ed = edit("n1");
    ed->flip_remind(false);
    EXPECT_FALSE(ed->remind_box->isVisibleTo(ed));
    ed->save();
    EXPECT_TRUE(store.alarms().empty());
    EXPECT_TRUE(app->status_line().endsWith("Note saved"));

    ed = edit("n1");
    EXPECT_FALSE(ed->remind);
    // With its alarm gone the note has no time to show, so the wheel is back at 09:00 and not at
    // the old 18:30.
    EXPECT_EQ(ed->wheel->get(), (std::pair{9, 0}));
    ed->flip_remind(true);
    ed->save();
    ASSERT_EQ(store.alarms().size(), 1u);
    EXPECT_NE(store.alarms()[0]["id"], "alarm1");
    EXPECT_EQ(store.alarms()[0]["note_id"], "n1");
}

// The link works in one direction: deleting the note takes its alarm along, while deleting the
// alarm leaves the note and only its badge disappears. The second note shows that other notes'
// alarms are left alone.
TEST_F(Notes, DeletingANoteDeletesItsAlarmButNotTheOtherWay) {
    store.notes().push_back(note("n1", "One", ""));
    store.notes().push_back(note("n2", "Two", ""));
    for (auto [aid, nid] : {std::pair{"a1", "n1"}, {"a2", "n2"}}) {
        Json a = alarm_at(aid, "2026-03-06", "18:30");
        a["note_id"] = nid;
        store.alarms().push_back(a);
    }
    start();
    app->show("notes");
    QApplication::processEvents();
    EXPECT_EQ(visible<QLabel>("note_badge").size(), 2u);
    answer = false;
    app->notes()._del_note("n1");
    EXPECT_EQ(questions.back(), "Delete note|Delete this sticky note?");
    EXPECT_EQ(store.notes().size(), 2u);
    answer = true;
    app->notes()._del_note("n1");
    EXPECT_EQ(store.notes().size(), 1u);
    EXPECT_FALSE(store.get("a1"));
    EXPECT_TRUE(store.get("a2"));

    store.delete_alarm("a2");
    app->show("notes");
    QApplication::processEvents();
    EXPECT_EQ(store.notes().size(), 1u);
    EXPECT_TRUE(visible<QLabel>("note_badge").empty());
}

// Deleting the note, or saving it with the reminder off, would remove the alarm while it rings.
// Both are refused with a warning, and before the delete question is asked.
TEST_F(Notes, NoteWhoseAlarmRingsCannotBeDeletedOrResaved) {
    store.notes().push_back(note("n1", "One", ""));
    Json a = alarm_at("a1", "2026-03-06", "18:30");
    a["note_id"] = "n1";
    store.alarms().push_back(a);
    start();
    app->ringing_for_test().insert("a1");
    app->notes()._del_note("n1");
    NoteEditor* ed = edit("n1");
    ed->flip_remind(false);
    ed->save();
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "Alarm ringing|Confirm the ringing alarm first.");
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(store.notes().size(), 1u);
    EXPECT_TRUE(store.get("a1"));
}

// A new pin's height follows from the number already open, starting over after six: the seventh
// finds six open and starts at the top. Going by the count also means that a height may be used
// again while another pin still has it.
TEST_F(Notes, PinnedNotesStackAndTheSeventhStartsAtTheTop) {
    store.notes().push_back(note("n1", "Pinned", "body stays whole"));
    start();
    const int sw = root->screen()->geometry().width();
    std::vector<PinnedNote*> pins;
    for (int i = 0; i < 7; ++i)
        pins.push_back(new PinnedNote(app->notes(), store.notes()[0]));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(pins[i]->pos(), QPoint(sw - S(350), S(90) + S(24) * i)) << i;
        EXPECT_TRUE(pins[i]->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(pins[i]->windowFlags() & Qt::FramelessWindowHint);
    }
    EXPECT_EQ(pins[6]->y(), pins[0]->y());
    EXPECT_EQ(app->notes().pinned_count(), 7u);
    // Closing one: the next opens at the height the count of open ones gives.
    pins[2]->close();
    QApplication::processEvents();
    EXPECT_EQ(app->notes().pinned_count(), 6u);
    // Six of the seven are left open, so this one starts at the top again.
    auto* next = new PinnedNote(app->notes(), store.notes()[0]);
    EXPECT_EQ(next->y(), S(90));
    pins[0]->close();
    pins[1]->close();
    QApplication::processEvents();
    // The pin just added made seven and two were closed, which leaves five, so this one opens five
    // steps down.
    auto* after = new PinnedNote(app->notes(), store.notes()[0]);
    EXPECT_EQ(after->y(), S(90) + S(24) * 5);
    // Dragging by the title bar moves the window by the pointer's travel.
    const QPoint start_pos = after->pos();
    // The pointer takes hold at 10, 10 inside the window and ends at 60, 110, so the window moves
    // by 50, 100.
    after->_grab(start_pos + QPoint(10, 10));
    after->_drag(start_pos + QPoint(60, 110));
    EXPECT_EQ(after->pos(), start_pos + QPoint(50, 100));
}

TEST_F(Notes, QuittingClosesEveryPinnedNote) {
    // Each note leaves the page's list as it closes: closing them all must not skip one.
    store.notes().push_back(note("n1", "Pinned", "body"));
    start();
    // QPointer notices when closing deletes a window, so the check below does not touch freed
    // memory.
    std::vector<QPointer<PinnedNote>> pins;
    for (int i = 0; i < 4; ++i)
        pins.emplace_back(new PinnedNote(app->notes(), store.notes()[0]));
    app->notes().close_pinned();
    QApplication::processEvents();
    for (const auto& p : pins)
        EXPECT_TRUE(!p || !p->isVisible());
    EXPECT_EQ(app->notes().pinned_count(), 0u);
}

// The editor is modal to its window only. A popup that rings meanwhile has to stay usable, since
// an alarm that could not be confirmed would go on ringing until the editor was closed.
TEST_F(Notes, PopupAboveTheModalEditorTakesClicks) {
    store.alarms().push_back(alarm_at("soon", "2026-03-05", "09:06"));
    start();
    root->show();
    NoteEditor* ed = edit();
    ASSERT_EQ(ed->windowModality(), Qt::WindowModal);
    // The main window takes no input while the editor is up.
    EXPECT_TRUE(QApplication::activeModalWidget() == ed);
    // The alarm is for 09:06, so it is not due at the start. One minute later it is, and the
    // scheduler is run by hand instead of waiting for its timer.
    clock.advance(seconds{60});
    app->_scheduler();
    ASSERT_EQ(app->popups().size(), 1u);
    QWidget* popup = app->popups()[0];
    QApplication::processEvents();
    RButton* done = nullptr;
    for (RButton* b : popup->findChildren<RButton*>())
        if (b->text.contains("MARK AS DONE"))
            done = b;
    ASSERT_TRUE(done);
    // The popup answers clicks while the editor stays open (the e2e test checks real X input).
    QTest::mouseClick(done, Qt::LeftButton, {}, QPoint(done->width() / 2, done->height() / 2));
    QApplication::processEvents();
    EXPECT_TRUE(app->ringing().empty());
    EXPECT_EQ((*store.get("soon"))["done"], true);
    // Confirming the alarm must not close the editor, or the text being typed there would be lost.
    EXPECT_TRUE(ed->isVisible());
}

} // namespace
} // namespace tw
