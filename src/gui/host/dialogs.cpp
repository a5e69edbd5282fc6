/*
 * Builds the message boxes, questions and picture chooser so that none of them blocks its caller.
 * Dialogs::standard fills its slots with lambdas that lead to note or question, and both get their
 * box from make_box. Each dialog is shown with open(), which returns at once, so an answer arrives
 * later through the finished signal. Nobody keeps a pointer: a dialog deletes itself on closing,
 * or goes with its owner.
 */
#include "host/dialogs.h"

#include "look/palette.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>

namespace tw {

namespace {

// The program's dark look for its boxes: a light box on the dark window reads as
// coming from somewhere else.
QString box_style() {
    // The multi-argument arg() fills the places in one pass, in list order; %2, the text colour,
    // serves labels and buttons alike.
    return QString("QMessageBox { background: %1; }"
                   "QMessageBox QLabel { color: %2; }"
                   "QMessageBox QPushButton { background: %3; color: %2; border: 1px solid %4;"
                   " border-radius: 6px; padding: 6px 18px; min-width: 64px; }"
                   "QMessageBox QPushButton:hover { border-color: %5; }"
                   "QMessageBox QPushButton:focus { border: 2px solid %6; }")
        .arg(BG, TEXT, GLASS_HI, BORDER, BORDER_HI, TEAL);
}

QMessageBox* make_box(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text,
                      QMessageBox::StandardButtons buttons) {
    auto* box = new QMessageBox(icon, title, text, buttons, owner);
    // Texts carry titles and notes from records and feeds: never markup.
    box->setTextFormat(Qt::PlainText);
    box->setStyleSheet(box_style());
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Application-modal boxes would freeze a popup that opens while they wait.
    box->setWindowModality(owner ? Qt::WindowModal : Qt::NonModal);
    return box;
}

void note(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text) {
    make_box(owner, icon, title, text, QMessageBox::Ok)->open();
}

void question(QWidget* owner, const QString& title, const QString& text, std::function<void(bool)> answered,
              QMessageBox::StandardButton first) {
    auto* box = make_box(owner, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(first);
    // The box is also the connection's context, so if it is destroyed along with its owner,
    // answered is never called. Closing it without a choice counts as No, hence false.
    QObject::connect(box, &QDialog::finished, box,
                     [answered = std::move(answered)](int r) { answered(r == QMessageBox::Yes); });
    box->open();
}

} // namespace

Dialogs Dialogs::standard() {
    return {
        [](QWidget* p, const QString& t, const QString& m) { note(p, QMessageBox::Warning, t, m); },
        [](QWidget* p, const QString& t, const QString& m) { note(p, QMessageBox::Critical, t, m); },
        [](QWidget* p, const QString& t, const QString& m, std::function<void(bool)> answered) {
            question(p, t, m, std::move(answered), QMessageBox::Yes);
        },
        [](QWidget* p, const QString& t, const QString& m, std::function<void(bool)> answered) {
            // Enter presses No here, so a hasty key loses nothing.
            question(p, t, m, std::move(answered), QMessageBox::No);
        },
    };
}

void open_picture_dialog(QWidget* owner, std::function<void(const QString&)> picked) {
    // The user's Pictures folder, not the process's working folder.
    QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The system can name a Pictures folder that does not exist on disk; the home folder then
    // takes its place.
    if (!QDir(start).exists())
        start = QDir::homePath();
    auto* dlg = new QFileDialog(owner, "Choose a background picture", start,
                                "Pictures (*.png *.jpg *.jpeg *.bmp *.webp);;All files (*.*)");
    dlg->setFileMode(QFileDialog::ExistingFile);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowModality(owner ? Qt::WindowModal : Qt::NonModal);
    QObject::connect(dlg, &QDialog::finished, dlg, [dlg, picked = std::move(picked)](int r) {
        const QStringList files = dlg->selectedFiles();
        // picked runs on cancel too, with an empty text. The result code is tested as well because
        // a cancelled dialog can still have a file selected.
        picked(r == QDialog::Accepted && !files.isEmpty() ? files.front() : QString());
    });
    dlg->open();
}

} // namespace tw
