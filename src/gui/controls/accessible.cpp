/*
 * Makes the parts that a widget paints itself readable and operable by assistive tools through
 * Qt's accessibility classes. factory picks an interface by what a widget is: PartsInterface for
 * one that implements AccessibleParts, PlainInterface for one of the program's classes built
 * straight on QWidget, and otherwise none. PartsInterface creates a PartInterface child when a
 * part is first asked for. Both ask the widget for its parts at each query, and send presses and
 * new values back through press_part and set_part_value. The announce functions report changes the
 * other way, and do nothing while accessibility is inactive.
 */
#include "controls/accessible.h"

#include <QAccessibleWidget>
#include <QByteArray>
#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <optional>

namespace tw {

namespace {

// A cross-cast, as AccessibleParts is reached from the QObject side; null when the object is null
// or does not implement it.
AccessibleParts* parts_of(QObject* o) {
    return dynamic_cast<AccessibleParts*>(o);
}

class PartsInterface;

// One part; it has no QObject of its own, so its parent keeps and registers it.
class PartInterface : public QAccessibleInterface,
                      public QAccessibleActionInterface,
                      public QAccessibleValueInterface {
public:
    // The position is the only link to the part: if the widget reorders its parts, this same
    // object describes whichever part now stands at index_.
    PartInterface(PartsInterface* parent, int index) : parent_(parent), index_(index) {}

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        const AccessiblePart p = part();
        if (t == QAccessible::Name)
            return p.name;
        if (t == QAccessible::Value)
            return p.value_text;
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return part().role; }
    QAccessible::State state() const override;
    // The caller gets a void pointer and casts it back to the interface it asked for, so each base
    // must be cast explicitly here: with several bases their addresses differ.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        if (t == QAccessible::ValueInterface && part().has_value)
            return static_cast<QAccessibleValueInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override {
        if (part().has_value)
            return {increaseAction(), decreaseAction()};
        return {pressAction()};
    }
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    QVariant currentValue() const override { return part().value; }
    void setCurrentValue(const QVariant& v) override;
    QVariant maximumValue() const override { return part().max; }
    QVariant minimumValue() const override { return part().min; }
    QVariant minimumStepSize() const override { return 1; }

private:
    AccessiblePart part() const;
    PartsInterface* parent_;
    int index_;
};

class PartsInterface : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    // Dereferences parts_of unchecked: create one only for a widget that implements
    // AccessibleParts, as factory makes sure.
    explicit PartsInterface(QWidget* w) : QAccessibleWidget(w, parts_of(w)->accessible_role()) {}

    // The part the widget stands for, when it stands for one.
    std::optional<AccessiblePart> own() const {
        // A negative own_part means the widget stands for none of its parts. An index past the end
        // counts as none too: 2 with two parts gives nullopt.
        const int i = owner() ? owner()->own_part() : -1;
        const auto all = parts();
        if (i < 0 || i >= static_cast<int>(all.size()))
            return std::nullopt;
        return all[static_cast<size_t>(i)];
    }
    QString text(QAccessible::Text t) const override {
        const QString base = QAccessibleWidget::text(t);
        const auto p = own();
        if (!p)
            return base;
        // The widget's own name comes first: "Sound" with a part "Volume" reads "Sound, Volume".
        if (t == QAccessible::Name)
            return base.isEmpty() ? p->name : base + ", " + p->name;
        if (t == QAccessible::Value)
            return p->value_text;
        return base;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface && own())
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QVariant currentValue() const override { return own() ? own()->value : 0; }
    void setCurrentValue(const QVariant& v) override {
        if (owner() && own())
            owner()->set_part_value(owner()->own_part(), v.toInt());
    }
    QVariant maximumValue() const override { return own() ? own()->max : 0; }
    QVariant minimumValue() const override { return own() ? own()->min : 0; }
    QVariant minimumStepSize() const override { return 1; }
    // The children were registered with QAccessible, which owns them from then on, so they are
    // released by id and not with delete. They hold a plain pointer to this object and must not
    // outlive it.
    ~PartsInterface() override {
        for (auto id : ids_)
            QAccessible::deleteAccessibleInterface(id);
    }

    AccessibleParts* owner() const { return parts_of(widget()); }
    std::vector<AccessiblePart> parts() const {
        return owner() ? owner()->accessible_parts() : std::vector<AccessiblePart>{};
    }
    QWidget* owner_widget() const { return widget(); }

    // Counts painted parts only; child widgets the base class would list are not reported.
    int childCount() const override { return static_cast<int>(parts().size()); }
    QAccessibleInterface* child(int i) const override {
        if (i < 0 || i >= childCount())
            return nullptr;
        // Fills every gap up to i, so that a child's place in ids_ equals its part index: asking
        // for 2 first creates 0, 1 and 2. Later calls return the same objects. Ids stay when the
        // widget has fewer parts, and isValid then tells the leftover children apart.
        while (static_cast<int>(ids_.size()) <= i) {
            auto* part = new PartInterface(const_cast<PartsInterface*>(this), static_cast<int>(ids_.size()));
            ids_.push_back(QAccessible::registerAccessibleInterface(part));
        }
        return QAccessible::accessibleInterface(ids_[static_cast<size_t>(i)]);
    }
    int indexOfChild(const QAccessibleInterface* c) const override {
        for (size_t i = 0; i < ids_.size(); ++i)
            if (QAccessible::accessibleInterface(ids_[i]) == c)
                return static_cast<int>(i);
        return -1;
    }
    // Takes screen coordinates, while part rectangles are in the widget's own. Where parts
    // overlap, the lowest index wins.
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
        const auto all = parts();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].rect.contains(at))
                return child(static_cast<int>(i));
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        // A part may stay marked as focused while the widget lacks the keyboard, so the widget's
        // focus is checked first.
        if (!widget()->hasFocus())
            return nullptr;
        const auto all = parts();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].focused)
                return child(static_cast<int>(i));
        return nullptr;
    }

private:
    mutable std::vector<QAccessible::Id> ids_;
};

bool PartInterface::isValid() const {
    return parent_->isValid() && index_ < parent_->childCount();
}

QWindow* PartInterface::window() const {
    return parent_->window();
}

QAccessibleInterface* PartInterface::parent() const {
    return parent_;
}

AccessiblePart PartInterface::part() const {
    const auto all = parent_->parts();
    // A child left over from a longer list gets a default part instead of reading past the end.
    return index_ < static_cast<int>(all.size()) ? all[static_cast<size_t>(index_)] : AccessiblePart{};
}

QRect PartInterface::rect() const {
    const QRect r = part().rect;
    // Only the corner is mapped: a part at (10, 4) in a widget at (100, 200) on screen lies at
    // (110, 204), its size unchanged.
    return QRect(parent_->owner_widget()->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::State PartInterface::state() const {
    const AccessiblePart p = part();
    QAccessible::State s;
    QWidget* w = parent_->owner_widget();
    s.invisible = !w->isVisible();
    s.focusable = true;
    s.focused = p.focused && w->hasFocus();
    if (p.role == QAccessible::PageTab) {
        s.selectable = true;
        s.selected = p.selected;
    }
    return s;
}

void PartInterface::doAction(const QString& name) {
    AccessibleParts* o = parent_->owner();
    if (!o)
        return;
    const AccessiblePart p = part();
    // Steps match minimumStepSize: from 7, increase sends 8. The result is not clamped here, so
    // set_part_value can receive a number outside min and max.
    if (name == pressAction())
        o->press_part(index_);
    else if (name == increaseAction() && p.has_value)
        o->set_part_value(index_, p.value + 1);
    else if (name == decreaseAction() && p.has_value)
        o->set_part_value(index_, p.value - 1);
}

void PartInterface::setCurrentValue(const QVariant& v) {
    if (AccessibleParts* o = parent_->owner())
        o->set_part_value(index_, v.toInt());
}

// The program's own widgets straight on QWidget (the main window, the alarm
// popup, cards): Qt shows them all as fillers, but a top-level one is a window.
class PlainInterface : public QAccessibleWidget {
public:
    explicit PlainInterface(QWidget* w) : QAccessibleWidget(w) {}
    QAccessible::Role role() const override {
        // A window that has a parent widget stays a Client; only a parentless one is a Window.
        return widget()->isWindow() && !widget()->parentWidget() ? QAccessible::Window : QAccessible::Client;
    }
};

bool on_plain_widget(const QObject* o) {
    const QMetaObject* m = o->metaObject();
    // Climbs past the program's own classes to the first foreign one: tw::MainWindow reaches
    // QWidget and matches, while one built on QPushButton stops there and does not. A class
    // without Q_OBJECT shows its base's name, so a direct QWidget subclass lacking it is not
    // recognised.
    while (m && QByteArray(m->className()).startsWith("tw::"))
        m = m->superClass();
    return m && m != o->metaObject() && QByteArray(m->className()) == "QWidget";
}

QAccessibleInterface* factory(const QString&, QObject* o) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w)
        return nullptr;
    // Tested before the plain check, since a widget with parts may also sit straight on QWidget
    // and would lose its parts there.
    if (parts_of(o))
        return new PartsInterface(w);
    if (on_plain_widget(o))
        return new PlainInterface(w);
    // Null leaves the object to Qt's other factories and built-in interfaces.
    return nullptr;
}

} // namespace

void install_accessible_parts() {
    // The static's initialiser runs once, so repeated calls install nothing more.
    static const bool once = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)once;
}

void announce_part_focus(QWidget* w, int i) {
    if (!QAccessible::isActive() || !w->hasFocus())
        return;
    QAccessibleEvent ev(w, QAccessible::Focus);
    ev.setChild(i);
    QAccessible::updateAccessibility(&ev);
}

void announce_part_value(QWidget* w, int i, int value) {
    if (!QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent ev(w, value);
    ev.setChild(i);
    QAccessible::updateAccessibility(&ev);
    // The widget itself also speaks for its own part, so a change there is sent twice: for the
    // child, then for the widget.
    if (auto* o = parts_of(w); o && o->own_part() == i) {
        QAccessibleValueChangeEvent own(w, value);
        QAccessible::updateAccessibility(&own);
    }
}

void announce_own_part(QWidget* w) {
    if (!QAccessible::isActive())
        return;
    // The widget's name includes its own part's name, so it is announced even when only the chosen
    // part changed; the value follows if there is such a part.
    QAccessibleEvent name(w, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&name);
    if (auto* o = parts_of(w); o && o->own_part() >= 0) {
        const auto parts = o->accessible_parts();
        QAccessibleValueChangeEvent value(w, parts[static_cast<size_t>(o->own_part())].value);
        QAccessible::updateAccessibility(&value);
    }
}

} // namespace tw
