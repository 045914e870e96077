#include "kit/controls/layout_clearing.h"

#include <QHash>
#include <QLayout>
#include <QWidget>

#include <vector>

#include "theme/palette.h"

namespace kv {

void discardWidget(QWidget* widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

void clearLayout(QLayout* layout)
{
    if (!layout)
        return;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* inner = item->layout())
            clearLayout(inner);
        discardWidget(item->widget());
        delete item;
    }
}

namespace {

// A control Tab stops at: one that takes the keyboard from Tab and is not standing in for
// another (a spin box's editor hands the keyboard to the spin box, which is the stop).
bool tabStop(const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy(); }

// Puts the Tab chain of the widgets of `layout` in their laid-out order. Qt joins a widget made
// in a shown window to the end of the window's chain: a row made again in the middle of a list
// would be reached by Tab after the list's last row. Each row keeps its controls in their own
// order; the rows go, one after the other, where the list's chain begins: after what precedes
// them in their parent (the parent itself, a heading made before them), or after whatever
// precedes the parent when every row is new.
void chainAsLaidOut(QLayout* layout)
{
    QWidget* parent = layout->parentWidget();
    QHash<const QWidget*, int> rank;
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* w = layout->itemAt(i)->widget(); w && w->parentWidget() == parent)
            rank.insert(w, int(rank.size()));
    if (rank.isEmpty())
        return;
    // The row a widget lies in, by its ancestor among the rows; -1 when in none.
    const auto rowOf = [&](const QWidget* w) {
        for (; w && w != parent; w = w->parentWidget())
            if (w->parentWidget() == parent)
                return rank.value(w, -1);
        return -1;
    };
    // Each row's stops in their order in the chain, as the row made them.
    std::vector<std::vector<QWidget*>> stops(std::size_t(rank.size()));
    QWidget* const window = parent->window();
    QWidget* w = window;
    do {
        if (const int row = rowOf(w); row >= 0 && tabStop(w))
            stops[std::size_t(row)].push_back(w);
        w = w->nextInFocusChain();
    } while (w && w != window);
    std::vector<QWidget*> ordered;
    for (const auto& row : stops)
        ordered.insert(ordered.end(), row.begin(), row.end());
    if (ordered.empty())
        return;
    // Where the rows begin: past the parent and what of it comes before the first row.
    QWidget* at = parent;
    for (QWidget* next = at->nextInFocusChain();
         next && next != parent && parent->isAncestorOf(next) && rowOf(next) < 0; next = next->nextInFocusChain())
        at = next;
    // Qt orders only controls that take the keyboard: the nearest one before that place, outside
    // the rows. The chain is a ring: with none before, the last of the window comes before.
    QWidget* before = at;
    while (before && (before->focusPolicy() == Qt::NoFocus || rowOf(before) >= 0)) {
        before = before->previousInFocusChain();
        if (before == at)
            before = nullptr;
    }
    for (QWidget* stop : ordered) {
        if (before)
            QWidget::setTabOrder(before, stop);
        before = stop;
    }
}

} // namespace

void stackAsLaidOut(QLayout* layout)
{
    if (!layout || !layout->parentWidget())
        return;
    const QObjectList& siblings = layout->parentWidget()->children();
    QWidget* after = nullptr;
    for (int i = layout->count() - 1; i >= 0; --i) {
        QWidget* w = layout->itemAt(i)->widget();
        if (!w || w->parentWidget() != layout->parentWidget())
            continue;
        if (after && siblings.indexOf(w) > siblings.indexOf(after))
            w->stackUnder(after);
        after = w;
    }
    chainAsLaidOut(layout);
}

namespace {

void showItems(QLayout* layout)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QLayout* inner = item->layout())
            showItems(inner);
        else if (QWidget* w = item->widget(); w && !(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            w->show();
    }
}

} // namespace

void showAddedNow(QLayout* layout)
{
    if (!layout || !layout->parentWidget() || !layout->parentWidget()->isVisible())
        return;
    showItems(layout);
    layout->activate();
}

bool ShownLook::isShownIn(QByteArray& shown)
{
    const Palette& palette = Palette::current();
    const ThemeSpec& roles = palette.roles;
    *this << roles.id << std::int64_t(roles.background) << std::int64_t(roles.surface) << std::int64_t(roles.ink)
          << std::int64_t(roles.inkMuted) << std::int64_t(roles.accent) << std::int64_t(palette.density)
          << QString::number(palette.scale);
    if (shown == m_bytes)
        return true;
    shown = std::move(m_bytes);
    return false;
}

} // namespace kv
