#include "mobile/ui/window_lifecycle.h"

#include <QEvent>

#include "kit/navigation/ui_trace.h"

namespace kv {

WindowLifecycle::WindowLifecycle(LifecycleSource& source, QObject* parent) : QObject(parent), m_source(source) {}

AppLifecycle WindowLifecycle::stateOf(bool visible, bool minimised, bool active)
{
    if (!visible || minimised)
        return AppLifecycle::hidden;
    return active ? AppLifecycle::resumed : AppLifecycle::inactive;
}

void WindowLifecycle::follow(QWidget* window)
{
    if (!window || window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_window->installEventFilter(this);
}

bool WindowLifecycle::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::WindowStateChange:
        case QEvent::ActivationChange:
        case QEvent::Hide:
        case QEvent::Show:
            report();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

namespace {

const char* lifecycleName(AppLifecycle state)
{
    switch (state) {
    case AppLifecycle::resumed:
        return "resumed";
    case AppLifecycle::inactive:
        return "inactive";
    case AppLifecycle::hidden:
        return "hidden";
    case AppLifecycle::paused:
        return "paused";
    case AppLifecycle::detached:
        return "detached";
    }
    return "resumed";
}

} // namespace

void WindowLifecycle::report()
{
    const AppLifecycle state = stateOf(m_window->isVisible(), m_window->isMinimized(), m_window->isActiveWindow());
    // A window passes through inactive on its way out of sight, as a phone does.
    if (state == AppLifecycle::hidden && m_last == AppLifecycle::resumed)
        m_source.report(AppLifecycle::inactive);
    if (m_last == state)
        return;
    m_last = state;
    // A run that minimises the window waits for the layout to know it is out of sight.
    qCDebug(lcUi).noquote() << "phone lifecycle" << lifecycleName(state);
    m_source.report(state);
}

} // namespace kv
