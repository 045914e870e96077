#pragma once
// Where the keyboard is, as a screen test sees it: a control pressed from the keyboard as a user
// who tabbed to it presses it, and the control now holding the keyboard named for a failure.

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <string>

#include "support/wait.h"

namespace kvtest {

// The control holding the keyboard, by its class and name; "nowhere" when none does.
inline std::string keyboardPlace()
{
    QWidget* now = QApplication::focusWidget();
    return now ? std::string(now->metaObject()->className()) + ' ' + now->objectName().toStdString()
               : std::string("nowhere");
}

// Gives `control` the keyboard in its window, made the active one, and presses Space on it;
// false when the control never took the keyboard.
inline bool pressFromKeyboard(QWidget* control, Qt::Key key = Qt::Key_Space)
{
    if (!control)
        return false;
    QWidget* window = control->window();
    QApplication::setActiveWindow(window);
    if (!runUntil([&] { return window->isActiveWindow(); }))
        return false;
    control->setFocus(Qt::TabFocusReason);
    if (!runUntil([&] { return QApplication::focusWidget() == control; }))
        return false;
    QTest::keyClick(control, key);
    return true;
}

} // namespace kvtest
