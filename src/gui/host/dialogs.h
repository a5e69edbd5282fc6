// Message boxes and questions that never block the whole program: each is modal
// only to the window it belongs to and returns at once, so an alarm popup that
// opens meanwhile still takes clicks and keys.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tw {

// Replaceable, so that tests can answer them.
struct Dialogs {
    using Note = std::function<void(QWidget* owner, const QString& title, const QString& text)>;
    // The answer comes through the callback once the box is answered; a box that
    // goes with its window never answers.
    using Question = std::function<void(QWidget* owner, const QString& title, const QString& text,
                                        std::function<void(bool yes)> answered)>;
    Note warning;
    Note error;
    Question ask_yes_no;
    // The same with No as the default answer, for a question whose Yes loses
    // something (quitting silences every alarm); unset: ask_yes_no.
    Question ask_no_first = {};
    static Dialogs standard();
};

// Shows a picture-file dialog modal to owner only; picked gets the chosen path,
// or an empty text when cancelled.
void open_picture_dialog(QWidget* owner, std::function<void(const QString&)> picked);

} // namespace tw
