// The three text helpers every page uses: label, field and row.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <string>
#include <utility>

namespace tw {

// A plain-text label in the program's fonts; not yet placed.
QLabel* label(QWidget* parent, const QString& text, int size = 10, const std::string& fg = "#e9f3f4",
              const std::string& bg = "#152128", const std::string& font = "Segoe UI", bool bold = false);

// A one-line entry whose insertion cursor is TEAL while the text is TEXT (Qt draws
// the cursor in the text colour, so this one draws its own, blinking as Qt's does).
class GlassField : public QLineEdit {
    Q_OBJECT
public:
    GlassField(const QString& text, QWidget* parent);
    bool cursor_on() const { return blink_on_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void restart_blink();
    int timer_ = 0;
    bool blink_on_ = false;
};

// A one-line entry in the glass colours with a 1 px focus outline (BORDER, BORDER_HI
// while focused); not yet placed.
QLineEdit* field(QWidget* parent, const QString& text = {}, const std::string& bg = "#1b2a33", int size = 11);

// A settings row: a bold title, an optional grey subtitle, and an empty right-hand
// frame for a switch or button. The row is added to parent's layout, 7 px above and
// below. Returns (row, right frame).
std::pair<QWidget*, QWidget*> row(QWidget* parent, const QString& title, const QString& sub = {},
                                  const std::string& bg = "#152128");

} // namespace tw
