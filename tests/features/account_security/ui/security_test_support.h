#pragma once
// What the security pages' cases share: the dialog of a name once it is on top of the
// navigator, and the snack shown, taken away once read.
#include <QString>
#include <QWidget>

#include "kit/controls/message_bar.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/navigation/navigator.h"
#include "support/wait.h"

namespace kvtest {

inline kv::AlertDialog* topDialog(QWidget* window, kv::Navigator* nav, const QString& name)
{
    kv::AlertDialog* found = nullptr;
    runUntil([&] {
        found = window->findChild<kv::AlertDialog*>(name);
        return found && nav->routeOf(found) == nav->topmost();
    });
    nav->finishAnimations();
    return found;
}

inline QString takeSnack(QWidget* window)
{
    kv::MessageBar* bar = nullptr;
    runUntil([&] { return (bar = kv::MessageBar::current(window)) != nullptr; });
    const QString text = bar ? bar->text() : QString();
    kv::MessageBar::hideCurrent(window);
    return text;
}

} // namespace kvtest
