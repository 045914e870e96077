#include "kit/controls/delayed_tip.h"

#include <QCursor>
#include <QEvent>
#include <QToolTip>

namespace kv {

DelayedTip::DelayedTip(QWidget* owner, std::chrono::milliseconds delay, std::function<QString()> text)
    : QObject(owner), m_owner(owner), m_text(std::move(text))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delay);
    connect(&m_timer, &QTimer::timeout, this, &DelayedTip::show);
    owner->installEventFilter(this);
}

void DelayedTip::show()
{
    if (!m_owner || !m_owner->underMouse())
        return;
    const QString text = m_text ? m_text() : QString();
    if (!text.isEmpty())
        QToolTip::showText(QCursor::pos(), text, m_owner);
}

bool DelayedTip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_owner)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        m_timer.start();
        break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Hide:
        m_timer.stop();
        QToolTip::hideText();
        break;
    case QEvent::ToolTip:
        return true; // the timer decides
    default:
        break;
    }
    return false;
}

} // namespace kv
