#include "kit/navigation/focus_path.h"

#include <QApplication>

#include <algorithm>

namespace kv {

namespace {

// A widget without a name (a row holding a few buttons) is known by its class.
QString keyOf(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// A widget the view put away (hidden, waiting to be deleted). A new one added to a shown
// view is hidden too until the layout shows it, which Qt does a moment later: it counts.
bool putAway(const QWidget* w) { return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide); }

std::vector<QWidget*> siblingsOfKey(QWidget* parent, const QString& key)
{
    std::vector<QWidget*> out;
    for (QObject* child : parent->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !putAway(w) && keyOf(w) == key)
            out.push_back(w);
    return out;
}

} // namespace

FocusPath FocusPath::capture(QWidget* within) { return of(QApplication::focusWidget(), within); }

FocusPath FocusPath::of(QWidget* focused, QWidget* within)
{
    FocusPath path;
    if (!within || !focused || focused == within || !within->isAncestorOf(focused))
        return path;
    for (QWidget* w = focused; w && w != within; w = w->parentWidget()) {
        if (!w->parentWidget())
            return {};
        const QString key = keyOf(w);
        const std::vector<QWidget*> siblings = siblingsOfKey(w->parentWidget(), key);
        const auto at = std::find(siblings.begin(), siblings.end(), w);
        path.m_steps.push_back({key, static_cast<int>(at - siblings.begin())});
    }
    std::reverse(path.m_steps.begin(), path.m_steps.end());
    path.m_focused = focused;
    return path;
}

bool FocusPath::restore(QWidget* within) const { return give(within, false); }

bool FocusPath::restoreNear(QWidget* within) const { return give(within, true); }

bool FocusPath::give(QWidget* within, bool nearest) const
{
    if (m_steps.empty() || !within)
        return false;
    QWidget* at = within;
    for (const Step& step : m_steps) {
        const std::vector<QWidget*> siblings = siblingsOfKey(at, step.key);
        if (siblings.empty() || (step.rank >= static_cast<int>(siblings.size()) && !nearest))
            return false;
        at = siblings[std::min(static_cast<std::size_t>(step.rank), siblings.size() - 1)];
    }
    // The same control may stand there still, moved into the new part (a search field kept
    // across rebuilds): it gets the keyboard back when it lost it on the way.
    if ((at == m_focused && at->hasFocus()) || !at->isEnabled() || at->focusPolicy() == Qt::NoFocus)
        return false;
    at->setFocus(Qt::OtherFocusReason);
    return true;
}

FocusPath FocusHold::capture(QWidget* within)
{
    FocusPath path = FocusPath::capture(within);
    if (path.isEmpty() && !QApplication::focusWidget()) {
        path = m_held;
        if (path.isEmpty())
            path = FocusPath::of(focusAwaitedIn(within), within);
    }
    m_held = {};
    return path;
}

bool FocusPath::stillOnIt() const { return m_focused && QApplication::focusWidget() == m_focused; }

void FocusHold::restore(FocusPath path, QWidget* within)
{
    if (!path.isEmpty() && !path.restore(within) && (!QApplication::focusWidget() || path.stillOnIt()))
        m_held = std::move(path);
}

FocusKeep::FocusKeep(FocusHold& hold, QWidget* view, std::initializer_list<QWidget*> parts)
    : m_hold(hold), m_view(view), m_place(hold.capture(view))
{
    QWidget* focused = QApplication::focusWidget();
    if (m_place.isEmpty() || !focused)
        return;
    const auto within = [focused](QWidget* part) { return part && (part == focused || part->isAncestorOf(focused)); };
    if (parts.size() == 0 ? within(view) : std::any_of(parts.begin(), parts.end(), within))
        focused->clearFocus();
}

FocusKeep::~FocusKeep()
{
    if (!m_view)
        return;
    const FocusPath nearby = m_place;
    m_hold.restore(std::move(m_place), m_view);
    if (!nearby.isEmpty() && !QApplication::focusWidget())
        nearby.restoreNear(m_view);
}

namespace {

// What a control turned off keeps of the keyboard it had: the control inside it that held it.
class FocusWaiting : public QObject {
public:
    FocusWaiting(QWidget* control, QWidget* focused) : QObject(control), focused(focused) {}
    QPointer<QWidget> focused;
};

FocusWaiting* waitingIn(QWidget* control)
{
    for (QObject* child : control->children())
        if (auto* waiting = dynamic_cast<FocusWaiting*>(child))
            return waiting;
    return nullptr;
}

} // namespace

void setEnabledKeepingFocus(QWidget* control, bool enabled)
{
    if (!control)
        return;
    if (!enabled) {
        QWidget* focused = QApplication::focusWidget();
        if (focused && (focused == control || control->isAncestorOf(focused)) && !waitingIn(control)) {
            new FocusWaiting(control, focused);
            focused->clearFocus();
        }
        control->setEnabled(false);
        return;
    }
    control->setEnabled(true);
    FocusWaiting* waiting = waitingIn(control);
    if (!waiting)
        return;
    const QPointer<QWidget> focused = waiting->focused;
    delete waiting;
    if (focused && !QApplication::focusWidget() && focused->isEnabled() && focused->isVisible()
        && focused->focusPolicy() != Qt::NoFocus)
        focused->setFocus(Qt::OtherFocusReason);
}

QWidget* focusAwaitedIn(QWidget* within)
{
    if (!within)
        return nullptr;
    for (QObject* child : within->findChildren<QObject*>())
        if (auto* waiting = dynamic_cast<FocusWaiting*>(child); waiting && waiting->focused)
            return waiting->focused;
    return nullptr;
}

} // namespace kv
