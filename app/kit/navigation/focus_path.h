#pragma once
// A view that rebuilds its rows in place (a panel following live state) deletes the control
// holding the keyboard, and Qt hands the keyboard to whatever comes next: a user tabbing
// through a card loses their place at every refresh. `FocusPath` remembers where the keyboard
// was by the names of the widgets from the view down, and gives it to the control standing
// in the same place once the view is built again.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

namespace kv {

class FocusPath {
public:
    // Where the keyboard is inside `within`; empty when it is elsewhere.
    static FocusPath capture(QWidget* within);

    // Gives the keyboard to the widget of `within` at the same place, when there is one that
    // takes it. Meant for a rebuild between two events: nothing the user did can come between
    // the capture and this. Answers whether it moved the keyboard.
    bool restore(QWidget* within) const;
    // As `restore`; when the row it was in is gone off the end (the last row taken away), the
    // control at the same place of the row now last takes the keyboard: its neighbour, rather
    // than whatever Qt would pick in the window.
    bool restoreNear(QWidget* within) const;

    bool isEmpty() const { return m_steps.empty(); }
    // Whether the keyboard is still on the control the place was taken from (a view being made
    // again keeps the old one until it is deleted).
    bool stillOnIt() const;

private:
    bool give(QWidget* within, bool nearest) const;

    // From `within` down: a child's object name (its class when it has none) and its rank
    // among the shown siblings of that name.
    struct Step {
        QString key;
        int rank = 0;
    };
    std::vector<Step> m_steps;
    QPointer<QWidget> m_focused;
};

// The place of the keyboard across several rebuilds of one view: a rebuild that finds its
// control refusing the keyboard (a busy row's button, disabled until its answer) holds the
// place, and the next rebuild gives it back, as long as the keyboard went nowhere meanwhile.
class FocusHold {
public:
    // Where the keyboard is inside `within`, or the place held when the keyboard is nowhere.
    FocusPath capture(QWidget* within);
    // Gives the keyboard back inside `within`; holds the place when nothing took it and the
    // keyboard has gone nowhere else (it is nowhere, or still on the control about to go).
    void restore(FocusPath path, QWidget* within);

private:
    FocusPath m_held;
};

} // namespace kv
