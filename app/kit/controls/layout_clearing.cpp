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

} // namespace kv
