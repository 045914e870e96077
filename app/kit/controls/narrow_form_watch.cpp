/*
 * Remembers the last answer of the view's narrow test and reports only a change of it.
 */
#include "kit/controls/narrow_form_watch.h"

#include <QEvent>
#include <QWidget>

namespace kv {

NarrowFormWatch::NarrowFormWatch(QWidget* view, Narrow narrow, Changed changed, Options options)
    : QObject(view), m_view(view), m_ask(std::move(narrow)), m_changed(std::move(changed)),
      m_whileHidden(options.whileHidden)
{
    // This first answer is stored without calling m_changed.
    m_narrow = options.start ? *options.start : m_ask(m_view);
    m_view->installEventFilter(this);
}

void NarrowFormWatch::check()
{
    const bool now = m_ask(m_view);
    if (now == m_narrow)
        return;
    // Stored before the call, so a resize caused by the callback is compared with the new form and
    // does not report it twice.
    m_narrow = now;
    if (m_changed)
        m_changed(now);
}

bool NarrowFormWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view
        && (event->type() == QEvent::Show
            || (event->type() == QEvent::Resize && (m_whileHidden || m_view->isVisible()))))
        check();
    return QObject::eventFilter(watched, event);
}

} // namespace kv
