/*
 * Keeps one hook set per window as a direct child of the top-level widget, which therefore owns
 * and destroys it.
 */
#include "kit/navigation/tour_hooks.h"

#include <QWidget>

namespace kv {

TourHooks* TourHooks::of(QWidget* widget)
{
    if (!widget)
        return nullptr;
    QWidget* window = widget->window();
    if (auto* found = window->findChild<TourHooks*>(QString(), Qt::FindDirectChildrenOnly))
        return found;
    return new TourHooks(window);
}

void TourHooks::set(Hook& hook, QObject* owner, std::function<QCoro::Task<void>()> run)
{
    if (run) {
        hook.owner = owner;
        hook.run = std::move(run);
    } else if (hook.owner == owner || !hook.owner) {
        // If screen B sets the hook before its predecessor A clears it, the owner is B and A's
        // clear does nothing. A destroyed owner reads as null, so anyone may clear its hook.
        hook.owner = nullptr;
        hook.run = {};
    }
}

void TourHooks::setSelectTab(QObject* owner, std::function<QCoro::Task<bool>(QString)> select)
{
    if (select) {
        tabOwner = owner;
        selectTab = std::move(select);
    } else if (tabOwner == owner || !tabOwner) {
        tabOwner = nullptr;
        selectTab = {};
    }
}

void TourHooks::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    Q_EMIT runningChanged();
}

} // namespace kv
