#include "kit/controls/layout_clearing.h"

#include <QLayout>
#include <QWidget>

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

} // namespace kv
