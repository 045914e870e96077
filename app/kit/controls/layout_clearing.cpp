#include "kit/controls/layout_clearing.h"

#include <QLayout>
#include <QWidget>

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
