#include "shell/shortcut_dispatcher.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "kit/navigation/navigator.h"
#include "shell/feature_registry.h"

namespace kv {

ShortcutDispatcher::ShortcutDispatcher(QObject* parent) : QObject(parent) {}

ShortcutDispatcher::~ShortcutDispatcher() { uninstall(); }

ShortcutDispatcher& ShortcutDispatcher::instance()
{
    static auto* dispatcher = new ShortcutDispatcher(qApp);
    return *dispatcher;
}

void ShortcutDispatcher::install()
{
    if (m_installed || !qApp)
        return;
    qApp->installEventFilter(this);
    m_installed = true;
}

void ShortcutDispatcher::uninstall()
{
    if (m_installed && qApp)
        qApp->removeEventFilter(this);
    m_installed = false;
}

ShortcutDispatcher::EntryId ShortcutDispatcher::registerScope(QWidget* owner, ShortcutHandlers handlers, bool global)
{
    const EntryId id = m_next++;
    m_entries.push_back(Entry{id, owner, owner != nullptr, std::move(handlers), global});
    notifySoon();
    return id;
}

void ShortcutDispatcher::updateScope(EntryId entry, ShortcutHandlers handlers)
{
    for (Entry& e : m_entries)
        if (e.id == entry) {
            e.handlers = std::move(handlers);
            notifySoon();
            return;
        }
}

void ShortcutDispatcher::unregisterScope(EntryId entry)
{
    const auto before = m_entries.size();
    std::erase_if(m_entries, [entry](const Entry& e) { return e.id == entry; });
    if (m_entries.size() != before)
        notifySoon();
}

void ShortcutDispatcher::notifySoon()
{
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pending = false;
            Q_EMIT changed();
        },
        Qt::QueuedConnection);
}

bool ShortcutDispatcher::answers(const Entry& entry) const
{
    if (entry.global)
        return true;
    if (entry.hasOwner && !entry.owner)
        return false; // its view is gone
    const QWidget* owner = entry.owner.data();
    if (!owner)
        return true;
    if (m_covered)
        return !m_covered(owner);
    const Navigator* navigator = Navigator::of(owner);
    // A page closed but still sliding out is no longer the user's: a second Escape pressed while
    // it leaves is for the page it uncovers, not for the one already going.
    return !navigator || (!navigator->isCovered(owner) && !Navigator::hasLeft(owner));
}

std::function<void()> ShortcutDispatcher::handlerOf(const QString& id) const
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        const auto found = it->handlers.find(id);
        if (found == it->handlers.end() || !answers(*it))
            continue;
        return found->second; // empty: switched off for every older scope
    }
    return {};
}

bool ShortcutDispatcher::dispatch(const QString& id)
{
    if (!gateOpen() && id != Shortcuts::quitId())
        return false;
    const auto handler = handlerOf(id);
    if (!handler)
        return false;
    handler();
    return true;
}

const std::vector<Shortcut>& ShortcutDispatcher::rows() const
{
    // The rows of the window the keys go to: its registry adds the workspace tabs' rows. With
    // the keyboard nowhere (its control was just made again) the keys go to the window, whose
    // registry is held by the view inside it: the features' keys still answer.
    const QWidget* at = m_focus ? m_focus() : QApplication::focusWidget();
    if (at)
        return FeatureRegistry::shortcutRowsOf(at);
    const QWidget* window = QApplication::activeWindow();
    if (window && !FeatureRegistry::of(window))
        for (const QWidget* child : window->findChildren<QWidget*>())
            if (FeatureRegistry::of(child))
                return FeatureRegistry::shortcutRowsOf(child);
    return FeatureRegistry::shortcutRowsOf(window);
}

QStringList ShortcutDispatcher::available(const QObject* context) const
{
    QStringList ids;
    for (const Shortcut& row : context ? FeatureRegistry::shortcutRowsOf(context) : rows())
        if (!ids.contains(row.id) && isAvailable(row.id))
            ids << row.id;
    return ids;
}

bool ShortcutDispatcher::isTextField(const QWidget* w)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QTextEdit*>(w))
        return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(w))
        return !edit->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
        return !spin->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(w))
        return combo->isEditable();
    return false;
}

bool ShortcutDispatcher::isTyping() const
{
    for (const QWidget* w = m_focus ? m_focus() : QApplication::focusWidget(); w; w = w->parentWidget())
        if (isTextField(w))
            return true;
    return false;
}

bool ShortcutDispatcher::runRow(const Shortcut& row)
{
    const auto handler = handlerOf(row.id);
    if (!handler)
        return false;
    handler();
    return true;
}

bool ShortcutDispatcher::handleKey(const QKeyEvent& event)
{
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat())
        return false;
    if (!gateOpen()) {
        // Behind the closed app lock only Quit answers.
        for (const Shortcut& row : Shortcuts::systemRows())
            if (row.id == Shortcuts::quitId() && row.matches(event))
                return runRow(row);
        return false;
    }
    const bool typing = isTyping();
    // Space presses the focused button, as everywhere on this desktop: a list's Space (the
    // preview) must not take it from a button reached with Tab.
    const bool onButton = event.key() == Qt::Key_Space && !(event.modifiers() & Qt::ControlModifier)
                          && qobject_cast<const QAbstractButton*>(m_focus ? m_focus() : QApplication::focusWidget());
    for (const auto* table : {&rows(), &Shortcuts::systemRows()})
        for (const Shortcut& row : *table) {
            if (!row.matches(event))
                continue;
            if (typing && (row.notWhileTyping || row.id == QStringLiteral("close")))
                continue;
            if (onButton && row.notWhileTyping)
                continue;
            if (runRow(row))
                return true; // a matching row without a handler lets later rows try
        }
    return false;
}

bool ShortcutDispatcher::servesWindow(const QWidget* window) const
{
    for (const Entry& entry : m_entries)
        if (entry.owner && entry.owner->window() == window)
            return true;
    return false;
}

bool ShortcutDispatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // The application's filters see a key press again at each parent it propagates to; only
    // its first receiver (the focus widget, or the window when nothing has focus) counts.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    QWidget* focus = QApplication::focusWidget();
    if (focus ? widget != focus : !widget->isWindow())
        return false;
    // Keys typed in another window (a file dialog, a system dialog above the main window) are
    // that window's: they must not move or open anything behind it.
    if (QApplication::activeModalWidget() || !servesWindow(widget->window()))
        return false;
    return handleKey(*static_cast<QKeyEvent*>(event));
}

ShortcutScope::ShortcutScope(QWidget* owner, ShortcutHandlers handlers, bool global, ShortcutDispatcher* dispatcher)
    : QObject(owner), m_dispatcher(dispatcher ? dispatcher : &ShortcutDispatcher::instance())
{
    m_entry = m_dispatcher->registerScope(owner, std::move(handlers), global);
}

ShortcutScope::~ShortcutScope()
{
    if (m_dispatcher)
        m_dispatcher->unregisterScope(m_entry);
}

void ShortcutScope::setHandlers(ShortcutHandlers handlers)
{
    if (m_dispatcher)
        m_dispatcher->updateScope(m_entry, std::move(handlers));
}

} // namespace kv
