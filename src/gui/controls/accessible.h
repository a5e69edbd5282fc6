// Screen-reader view of drawn controls made of parts (the tab bar's tabs, the time
// wheel's columns): each part is a child a screen reader can visit, with its own
// role, name, state, press action or value.
#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>
#include <vector>

class QWidget;

namespace tw {

struct AccessiblePart {
    QString name;
    QAccessible::Role role = QAccessible::PushButton;
    QRect rect; // in the widget
    bool selected = false, focused = false;
    // A part with a value (a spin button): its number, range and the text shown.
    bool has_value = false;
    int value = 0, min = 0, max = 0;
    QString value_text;
};

// Implemented by a widget (besides QWidget) that a screen reader sees in parts.
class AccessibleParts {
public:
    virtual ~AccessibleParts() = default;
    virtual QAccessible::Role accessible_role() const = 0;
    virtual std::vector<AccessiblePart> accessible_parts() const = 0;
    virtual void press_part(int) {}
    virtual void set_part_value(int, int) {}
    // The part the widget itself stands for, or -1: the widget then carries that
    // part's value and says its name after its own ("Time, Hour"), so a screen
    // reader on the widget hears the part that the keys turn.
    virtual int own_part() const { return -1; }
};

// Makes Qt ask for the parts of every AccessibleParts widget; call before the
// first such widget is shown (calling again does nothing).
void install_accessible_parts();
// Tells screen readers that part i of w has the focus now, or shows a new value.
void announce_part_focus(QWidget* w, int i);
void announce_part_value(QWidget* w, int i, int value);
// Tells screen readers that w stands for another of its parts now.
void announce_own_part(QWidget* w);

} // namespace tw
