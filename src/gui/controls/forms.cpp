/*
 * Builds labels, text entries and settings rows, and gives the two edit classes a TEAL insertion
 * cursor in place of Qt's. After a focus or key event each edit restarts its TealCaret with its
 * present focus. The caret's timer runs on the edit itself, so ticks arrive in the edit's
 * timerEvent, which flips the cursor and repaints. paintEvent draws the cursor last, over the
 * text. The multi-line edit repaints and draws on its viewport, where its text is.
 */
#include "controls/forms.h"

#include "controls/fill.h"
#include "look/palette.h"
#include "look/vector_glass.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace tw {

namespace {

void set_colours(QWidget* w, const std::string& fg, const std::string& bg) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, qcolor(bg));
    pal.setColor(QPalette::WindowText, qcolor(fg));
    w->setPalette(pal);
    fill_background(w);
}

} // namespace

QLabel* label(QWidget* parent, const QString& text, int size, const std::string& fg, const std::string& bg,
              const std::string& font, bool bold) {
    auto* l = new QLabel(parent);
    // Without this QLabel guesses the format, and a text holding tags would be shown as markup.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(QFont(QString::fromStdString(font), size, bold ? QFont::Bold : QFont::Normal));
    set_colours(l, fg, bg);
    return l;
}

namespace {

// Hides Qt's own text cursor; GlassField draws a TEAL one instead.
class NoCursorStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric m, const QStyleOption* o = nullptr,
                    const QWidget* w = nullptr) const override {
        if (m == PM_TextCursorWidth)
            return 0;
        return QProxyStyle::pixelMetric(m, o, w);
    }
};

} // namespace

void TealCaret::restart(bool focused) {
    // Each key press restarts the caret, so the old timer must go first; otherwise timers would
    // pile up whose ids on_timer no longer knows.
    if (timer_)
        owner_->killTimer(timer_);
    timer_ = 0;
    on_ = focused;
    const int flash = QApplication::cursorFlashTime();
    // The flash time covers one full on and off cycle: 1000 ms gives a toggle every 500 ms. At
    // zero or below no timer starts and the cursor stays lit.
    if (on_ && flash > 0)
        timer_ = owner_->startTimer(flash / 2);
}

bool TealCaret::on_timer(int id) {
    // Other ids belong to the edit's base class, so the caller passes those events on. With no
    // timer running timer_ is 0, which Qt never gives to a running timer.
    if (id != timer_)
        return false;
    on_ = !on_;
    return true;
}

void TealCaret::paint(QWidget* canvas, const QRect& cursor) const {
    QPainter p(canvas);
    // Fills one pixel column at the middle of the rectangle, however wide it is: left edge 20 and
    // width 9 give x = 24.
    p.fillRect(QRect(cursor.center().x(), cursor.top(), 1, cursor.height()), qcolor(TEAL));
}

GlassField::GlassField(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    auto* style = new NoCursorStyle;
    // setStyle does not take ownership, so the field becomes the parent and deletes the style.
    style->setParent(this);
    setStyle(style);
}

void GlassField::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    caret_.restart(hasFocus());
    update();
}

void GlassField::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    caret_.restart(hasFocus());
    update();
}

void GlassField::keyPressEvent(QKeyEvent* e) {
    QLineEdit::keyPressEvent(e);
    caret_.restart(hasFocus()); // typing shows the cursor at once
    update();
}

void GlassField::timerEvent(QTimerEvent* e) {
    if (!caret_.on_timer(e->timerId()))
        QLineEdit::timerEvent(e);
    else
        update();
}

void GlassField::paintEvent(QPaintEvent* e) {
    QLineEdit::paintEvent(e);
    if (caret_.on() && hasFocus() && !hasSelectedText())
        caret_.paint(this, cursorRect());
}

GlassText::GlassText(QWidget* parent) : QPlainTextEdit(parent) {
    // A text box has its own setting for the cursor width, so it needs no proxy style.
    setCursorWidth(0);
    setTabChangesFocus(true);
}

void GlassText::focusInEvent(QFocusEvent* e) {
    QPlainTextEdit::focusInEvent(e);
    caret_.restart(hasFocus());
    viewport()->update();
}

void GlassText::focusOutEvent(QFocusEvent* e) {
    QPlainTextEdit::focusOutEvent(e);
    caret_.restart(hasFocus());
    viewport()->update();
}

void GlassText::keyPressEvent(QKeyEvent* e) {
    // Handled before the base class, since setTabChangesFocus gives plain Tab to focus movement.
    // Only Ctrl alone counts; with Shift added the key goes to the base class.
    if (e->key() == Qt::Key_Tab && (e->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier)
        insertPlainText("\t");
    else
        QPlainTextEdit::keyPressEvent(e);
    caret_.restart(hasFocus());
    viewport()->update();
}

void GlassText::timerEvent(QTimerEvent* e) {
    if (!caret_.on_timer(e->timerId()))
        QPlainTextEdit::timerEvent(e);
    else
        viewport()->update();
}

void GlassText::paintEvent(QPaintEvent* e) {
    QPlainTextEdit::paintEvent(e);
    // cursorRect() is in viewport coordinates, so the viewport must be the canvas.
    if (caret_.on() && hasFocus() && !textCursor().hasSelection())
        caret_.paint(viewport(), cursorRect());
}

void label_entry(QWidget* entry, QLabel* caption, const QString& name) {
    if (caption)
        caption->setBuddy(entry);
    entry->setAccessibleName(name);
}

QLineEdit* field(QWidget* parent, const QString& text, const std::string& bg, int size) {
    auto* e = new GlassField(text, parent);
    e->setFont(QFont(FS, size));
    e->setFrame(false);
    // The border is 1 px wide in both states, so gaining focus changes its colour without shifting
    // the text. BORDER_HI and TEXT are passed twice because the selection colours have their own
    // markers, %5 and %6.
    e->setStyleSheet(QString("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                             " selection-background-color: %5; selection-color: %6; }"
                             "QLineEdit:focus { border: 1px solid %4; }")
                         .arg(QString::fromStdString(bg), TEXT, BORDER, BORDER_HI, BORDER_HI, TEXT));
    return e;
}

std::pair<QWidget*, QWidget*> row(QWidget* parent, const QString& title, const QString& sub,
                                  const std::string& bg) {
    auto* r = new QWidget(parent);
    set_colours(r, TEXT, bg);
    auto* h = new QHBoxLayout(r);
    h->setContentsMargins(0, 7, 0, 7);
    auto* left = new QWidget(r);
    auto* v = new QVBoxLayout(left);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(label(left, title, 11, TEXT, bg, FS, true), 0, Qt::AlignLeft);
    // With no subtitle the gap is left out too, so the title alone is centred against the right
    // frame.
    if (!sub.isEmpty()) {
        v->addSpacing(2);
        v->addWidget(label(left, sub, 8, MUTED, bg), 0, Qt::AlignLeft);
    }
    auto* right = new QWidget(r);
    right->setProperty("row_title", title); // names the switch put there
    auto* rl = new QHBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    h->addWidget(left, 0, Qt::AlignLeft | Qt::AlignVCenter);
    h->addStretch(1);
    h->addWidget(right, 0, Qt::AlignRight | Qt::AlignVCenter);
    // Only a box layout takes the row here. With no parent, no layout or another kind such as a
    // grid, the caller has to place the returned row.
    if (auto* box = parent ? qobject_cast<QBoxLayout*>(parent->layout()) : nullptr)
        box->addWidget(r);
    return {r, right};
}

} // namespace tw
