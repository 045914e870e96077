#pragma once
// A view that rebuilds its rows in place (a panel following live state) deletes the control
// holding the keyboard, and Qt hands the keyboard to whatever comes next: a user tabbing
// through a card loses their place at every refresh. `FocusPath` remembers where the keyboard
// was by the names of the widgets from the view down, and gives it to the control standing
// in the same place once the view is built again.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <initializer_list>
#include <vector>

namespace kv {

class FocusPath {
public:
    // Where the keyboard is inside `within`; empty when it is elsewhere.
    static FocusPath capture(QWidget* within);
    // The place of `control` inside `within`, as if it had the keyboard; empty when it is not in it.
    static FocusPath of(QWidget* control, QWidget* within);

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
    // Where the keyboard is inside `within`, or the place held when the keyboard is nowhere, or
    // else the place of a control of `within` turned off for its work that waits to take the
    // keyboard back (`setEnabledKeepingFocus`): the row made again once the work ends holds
    // the control that gets it back.
    FocusPath capture(QWidget* within);
    // Gives the keyboard back inside `within`; holds the place when nothing took it and the
    // keyboard has gone nowhere else (it is nowhere, or still on the control about to go).
    void restore(FocusPath path, QWidget* within);
    // Whether a place waits for its control to take the keyboard again.
    bool holds() const { return !m_held.isEmpty(); }

private:
    FocusPath m_held;
};

// One making again of parts of a view, under the view's hold, for as long as it lives: it takes
// the place of the keyboard in `view`, and the control holding it lets go when it lies in a part
// about to be made again (all of the view when none is named): hiding it would hand the keyboard
// to whatever follows it in the window. At its end the place is given back, to the control now
// standing there, or to the same control when the part kept it; to its neighbour when its row
// went off the end; held while the control refuses the keyboard. A keep made inside another for
// the same view finds the keyboard already let go and leaves the place to the outer one.
class FocusKeep {
public:
    FocusKeep(FocusHold& hold, QWidget* view, std::initializer_list<QWidget*> parts = {});
    ~FocusKeep();
    FocusKeep(const FocusKeep&) = delete;
    FocusKeep& operator=(const FocusKeep&) = delete;

private:
    FocusHold& m_hold;
    QPointer<QWidget> m_view;
    FocusPath m_place;
};

// Turns off a control whose work runs (a button until its answer, a form's body while it
// saves), or turns it on again. Turned off while the keyboard is on it or inside it, it lets the
// keyboard go rather than hand it to the next control of the window; turned on again, it gives
// the keyboard back to the control that had it, unless the user took it elsewhere meanwhile.
void setEnabledKeepingFocus(QWidget* control, bool enabled);

// The control that a control turned off inside `within` gives the keyboard back to once on again;
// null when none waits. A dialog opened while the keyboard waits so (a result shown as the work
// ends) gives it back there when it closes, rather than to the first control of the page.
QWidget* focusAwaitedIn(QWidget* within);

} // namespace kv
