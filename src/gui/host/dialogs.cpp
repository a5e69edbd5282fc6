#include "host/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

namespace tw {

namespace {

QMessageBox* make_box(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text,
                      QMessageBox::StandardButtons buttons) {
    auto* box = new QMessageBox(icon, title, text, buttons, owner);
    // Texts carry titles and notes from records and feeds: never markup.
    box->setTextFormat(Qt::PlainText);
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
            question(p, t, m, std::move(answered), QMessageBox::No);
        },
    };
}

void open_picture_dialog(QWidget* owner, std::function<void(const QString&)> picked) {
    auto* dlg = new QFileDialog(owner, "Choose a background picture", {},
                                "Pictures (*.png *.jpg *.jpeg *.bmp *.webp);;All files (*.*)");
    dlg->setFileMode(QFileDialog::ExistingFile);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowModality(owner ? Qt::WindowModal : Qt::NonModal);
    QObject::connect(dlg, &QDialog::finished, dlg, [dlg, picked = std::move(picked)](int r) {
        const QStringList files = dlg->selectedFiles();
        picked(r == QDialog::Accepted && !files.isEmpty() ? files.front() : QString());
    });
    dlg->open();
}

} // namespace tw
