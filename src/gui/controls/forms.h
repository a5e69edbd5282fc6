// The three text helpers every page uses: label, field and row.
#pragma once

#include "look/palette.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <string>
#include <utility>

namespace tw {

// A plain-text label in the program's fonts; not yet placed.
QLabel* label(QWidget* parent, const QString& text, int size = 10, const std::string& fg = TEXT,
              const std::string& bg = GLASS, const std::string& font = FS, bool bold = false);

// Blinks a TEAL insertion cursor, as Qt blinks its own, for an edit that hides
// Qt's (Qt draws the cursor in the text colour).
class TealCaret {
public:
    explicit TealCaret(QObject* owner) : owner_(owner) {}
    // After focus changes and key presses: the cursor shows at once while focused.
    void restart(bool focused);
    // True when id is the blink timer's (the cursor then toggles).
    bool on_timer(int id);
    void paint(QWidget* canvas, const QRect& cursor) const;
    bool on() const { return on_; }

private:
    QObject* owner_;
    int timer_ = 0;
    bool on_ = false;
};

// A one-line entry whose insertion cursor is TEAL while the text is TEXT.
class GlassField : public QLineEdit {
    Q_OBJECT
public:
    GlassField(const QString& text, QWidget* parent);
    bool cursor_on() const { return caret_.on(); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    TealCaret caret_{this};
};

// The multi-line box of the same kind. Tab moves on to the next control, as in a
// one-line entry; Ctrl+Tab types a tab.
class GlassText : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit GlassText(QWidget* parent);
    bool cursor_on() const { return caret_.on(); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    TealCaret caret_{this};
};

// Names an entry for screen readers and ties it to the caption above it (the
// caption becomes the entry's label).
void label_entry(QWidget* entry, QLabel* caption, const QString& name);

// A one-line entry in the glass colours with a 1 px focus outline (BORDER, BORDER_HI
// while focused); not yet placed.
QLineEdit* field(QWidget* parent, const QString& text = {}, const std::string& bg = GLASS_HI, int size = 11);

// A settings row: a bold title, an optional grey subtitle, and an empty right-hand
// frame for a switch or button. The row is added to parent's layout, 7 px above and
// below. Returns (row, right frame).
std::pair<QWidget*, QWidget*> row(QWidget* parent, const QString& title, const QString& sub = {},
                                  const std::string& bg = GLASS);

} // namespace tw
