// Answering the program: questions that wait for their answer while pages change
// underneath, saves that fail, and the texts the boxes show.
#include "controls/buttons.h"
#include "host/dialogs.h"
#include "pages/notes.h"
#include "pages/shell.h"
#include "support/app_fixture.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>

namespace tw {
namespace {

using Answering = test::AppFixture;

RButton* card_button(QWidget* root, const std::string& id, const char* name) {
    for (QWidget* card : root->findChildren<QWidget*>("alarm_card"))
        if (card->property("alarm_id").toString().toStdString() == id && card->isVisibleTo(root))
            return card->findChild<RButton*>(name);
    return nullptr;
}

void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
}

// Deletes the widgets of pages taken off screen, as the event loop would.
void flush_deletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

TEST_F(Answering, DeleteQuestionOutlivesARebuildOfThePage) {
    store.alarms().push_back(alarm_at("k", "2026-03-06", "10:00"));
    store.alarms().push_back(alarm_at("other", "2026-03-06", "11:00"));
    start();
    hold_questions = true;
    RButton* del = card_button(root.get(), "k", "delete");
    ASSERT_TRUE(del);
    click(del);
    ASSERT_EQ(open_questions.size(), 1u);
    // A background sync or a switch rebuilds the page while the question is open:
    // the card and everything it held are gone.
    app->refresh();
    flush_deletes();
    open_questions[0](true);
    EXPECT_EQ(store.get("k"), nullptr);
    EXPECT_NE(store.get("other"), nullptr);
    EXPECT_TRUE(app->status_line().endsWith("Alarm deleted"));
}

TEST_F(Answering, AnAlarmThatStartsRingingDuringTheQuestionIsKept) {
    store.alarms().push_back(alarm_at("soon", "2026-03-05", "09:06"));
    start();
    hold_questions = true;
    answer = true;
    // Each asks while the alarm is quiet; it starts ringing before the answer.
    const std::vector<std::function<void()>> asks = {
        [&] { app->alarms()._delete("soon"); },
        [&] {
            app->open_form("soon");
            app->editor().delete_from_form();
        },
    };
    for (const auto& ask : asks) {
        open_questions.clear();
        warnings.clear();
        ask();
        ASSERT_EQ(open_questions.size(), 1u);
        clock.set(*parse_iso("2026-03-05T09:06:00"));
        app->_scheduler();
        ASSERT_EQ(app->ringing().count("soon"), 1u);
        open_questions[0](true);
        EXPECT_NE(store.get("soon"), nullptr);
        EXPECT_EQ(warnings, std::vector<QString>{"Alarm ringing|Confirm the ringing alarm first."});
        // Answered, so the next round starts quiet again.
        for (QWidget* p : app->popups())
            qobject_cast<AlarmPopup*>(p)->_snooze(5);
        clock.set(*parse_iso("2026-03-05T09:05:00"));
        (*store.get("soon"))["snooze_until"] = nullptr;
        (*store.get("soon"))["date"] = "2026-03-05";
        (*store.get("soon"))["time"] = "09:06";
        (*store.get("soon"))["last_fired"] = nullptr;
        store.save();
        app->show("alarms");
    }
}

// Every action with a success text, run with a data file that cannot be written.
TEST_F(Answering, AFailedSaveIsNeverReportedAsDone) {
    store.alarms().push_back(alarm_at("a", "2026-03-06", "10:00"));
    store.alarms().push_back(alarm_at("due", "2026-03-05", "09:00"));
    start();
    ASSERT_EQ(app->popups().size(), 1u);
    // A folder where the temporary file must go: every save fails, also for root.
    std::filesystem::create_directory(dir / "data.json.tmp");
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* success;
    };
    const Case cases[] = {
        {"pause", [&] { app->alarms()._toggle("a", false); }, "Paused"},
        {"delete", [&] { app->alarms()._delete("a"); }, "Alarm deleted"},
        {"editor",
         [&] {
             app->open_form(std::string());
             app->editor().title_entry()->setText("Dentist");
             app->editor().save_form();
         },
         "Created"},
        {"snooze", [&] { qobject_cast<AlarmPopup*>(app->popups().at(0))->_snooze(5); }, "Snoozed"},
    };
    for (const auto& c : cases) {
        const QString before = app->status_line();
        c.act();
        QApplication::processEvents();
        EXPECT_EQ(app->status_line(), before) << c.name;
        EXPECT_FALSE(app->shell()->status_text().contains(c.success)) << c.name;
        EXPECT_TRUE(app->shell()->status_text().contains("Not saved: ")) << c.name;
    }
    // The failed editor save left the form open with what was typed.
    EXPECT_EQ(app->page_on_screen(), "form");
    ASSERT_TRUE(app->editor().title_entry());
    EXPECT_EQ(app->editor().title_entry()->text(), "Dentist");
    // Saving again once the disk works adds one alarm, not two.
    std::filesystem::remove(dir / "data.json.tmp");
    app->editor().save_form();
    int dentists = 0;
    for (const auto& a : store.alarms())
        dentists += text_or(a, "title") == "Dentist";
    EXPECT_EQ(dentists, 1);
    EXPECT_TRUE(app->shell()->status_text().contains("Created")) << app->shell()->status_text().toStdString();
}

TEST_F(Answering, ATitleWithPercentAndDigitShowsAsStored) {
    Json a = alarm_at("p", "2026-03-05", "09:00");
    a["title"] = "Take 50%1 dose";
    store.alarms().push_back(a);
    start();
    ASSERT_EQ(app->popups().size(), 1u);
    qobject_cast<AlarmPopup*>(app->popups()[0])->_snooze(5);
    EXPECT_TRUE(app->status_line().endsWith(QString::fromUtf8("Snoozed \u2022 Take 50%1 dose \u2192 5 min")))
        << app->status_line().toStdString();
}

TEST_F(Answering, EscapeInTheNoteEditorKeepsTypedText) {
    start();
    hold_questions = true;
    auto* ed = qobject_cast<NoteEditor*>(app->notes().note_editor());
    ASSERT_TRUE(ed);
    ed->title_edit->setText("Call the bank");
    QTest::keyClick(ed->title_edit, Qt::Key_Escape);
    ASSERT_EQ(open_questions.size(), 1u);
    EXPECT_EQ(questions.back(), "Discard note|Discard the text typed in this note?");
    open_questions[0](false);
    QApplication::processEvents();
    EXPECT_TRUE(ed->isVisible());
    EXPECT_EQ(ed->title_edit->text(), "Call the bank");
    // Nothing typed: Escape closes at once, as before.
    ed->title_edit->clear();
    QPointer<NoteEditor> gone(ed);
    QTest::keyClick(ed->title_edit, Qt::Key_Escape);
    EXPECT_EQ(open_questions.size(), 1u);
    EXPECT_TRUE(wait_until([&] { return gone.isNull() || !gone->isVisible(); }));
}

// The real boxes: modal to their window only, and texts never read as markup.
TEST(StandardDialogs, BoxesAreWindowModalPlainTextAndAnswerLater) {
    QWidget owner;
    owner.show();
    const Dialogs d = Dialogs::standard();
    d.warning(&owner, "Data file", "<b>x</b>");
    std::optional<bool> answer;
    d.ask_yes_no(&owner, "Delete alarm", "Delete \"<i>y</i>\"?", [&](bool yes) { answer = yes; });
    const auto boxes = owner.findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 2u);
    for (QMessageBox* box : boxes) {
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_TRUE(box->isVisible());
    }
    // Returned at once; no application-wide modal box.
    EXPECT_FALSE(answer.has_value());
    QWidget other;
    other.show();
    EXPECT_FALSE(QApplication::activeModalWidget() &&
                 QApplication::activeModalWidget()->windowModality() == Qt::ApplicationModal);
    for (QMessageBox* box : boxes)
        if (auto* yes = box->button(QMessageBox::Yes))
            yes->click();
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(*answer);
    for (QMessageBox* box : owner.findChildren<QMessageBox*>())
        box->close();
}

} // namespace
} // namespace tw
