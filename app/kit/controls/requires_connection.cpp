#include "kit/controls/requires_connection.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>
#include <QVBoxLayout>

#include "kit/controls/reachability.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// What a user does to a control; all of it is swallowed while the service is out of reach.
// Focus is not among them: Tab may still land on the control, it just does nothing there.
bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        return true;
    default:
        return false;
    }
}

} // namespace

RequiresConnection::RequiresConnection(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_child);
    setSizePolicy(m_child->sizePolicy());
    // The effect sits on the wrapper, so a child that carries an effect of its own keeps it.
    m_dim = new QGraphicsOpacityEffect(this);
    m_dim->setOpacity(kBlockedOpacity);
    m_dim->setEnabled(false);
    setGraphicsEffect(m_dim);
    watch(m_child);
    // A child the view hid before wrapping it (a fresh widget merely not shown yet does not count).
    if (m_child->testAttribute(Qt::WA_WState_ExplicitShowHide) && m_child->isHidden())
        setVisible(false);

    Reachability& reachability = Reachability::instance();
    connect(&reachability, &Reachability::changed, this, [this](bool reachable) { setBlocked(!reachable); });
    AppLocale::instance().code.listen(this, [this](const QString&) { applyTexts(); });
    setBlocked(!reachability.serviceReachable());
}

void RequiresConnection::watch(QWidget* widget)
{
    widget->installEventFilter(this);
    for (QWidget* inner : widget->findChildren<QWidget*>())
        inner->installEventFilter(this);
}

void RequiresConnection::setBlocked(bool blocked)
{
    const bool changed = blocked != m_blocked;
    m_blocked = blocked;
    m_dim->setEnabled(blocked);
    applyTexts();
    if (changed)
        trace();
    if (!changed || !blocked)
        return;
    // A press that started before the service went away must not stay held down.
    if (auto* button = qobject_cast<QAbstractButton*>(m_child))
        button->setDown(false);
    for (QAbstractButton* button : m_child->findChildren<QAbstractButton*>())
        button->setDown(false);
}

void RequiresConnection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    trace();
}

void RequiresConnection::trace() const
{
    if (!lcUi().isDebugEnabled() || !isVisible())
        return;
    const QString name = m_child->objectName();
    qCDebug(lcUi).noquote() << "requires connection" << (name.isEmpty() ? u"-"_s : name)
                            << (m_blocked ? "blocked" : "open");
}

void RequiresConnection::applyTexts()
{
    setToolTip(m_blocked ? Strings::of(u"offline.requires_connection"_s) : QString());
}

bool RequiresConnection::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded) {
        if (auto* added = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            watch(added);
        return false;
    }
    // A child the view hides takes the wrapper with it, so no empty slot keeps its spacing.
    if (watched == m_child && (event->type() == QEvent::HideToParent || event->type() == QEvent::ShowToParent)) {
        setVisible(event->type() == QEvent::ShowToParent);
        return false;
    }
    if (!m_blocked)
        return false;
    if (event->type() == QEvent::ToolTip) {
        // The explanation wins over the child's own tooltip.
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), toolTip(), this);
        return true;
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease
        || event->type() == QEvent::ShortcutOverride) {
        // Moving on (Tab) and leaving (Escape) stay possible; only acting on the control is not.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape)
            return false;
    }
    return isInput(event->type());
}

} // namespace kv
