#include "features/sales/ui/draft_card_dialog.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

#include "theme/metrics.h"

namespace kv {

DraftCardDialog::DraftCardDialog(int width, QWidget* parent) : WideAlertDialog(parent), m_width(width)
{
    setScrollable(true);
    m_content = new QWidget;
    m_content->setMinimumWidth(width - contentPadding().left() - contentPadding().right());
    new QVBoxLayout(m_content);
    setContent(m_content);
}

QSize DraftCardDialog::sizeHint() const
{
    // The card's width for the draft, which the scrolling card does not ask for by itself.
    QSize size = WideAlertDialog::sizeHint();
    size.setWidth(std::max(size.width(), m_width));
    return size;
}

QVBoxLayout* DraftCardDialog::freshContent()
{
    QLayout* column = m_content->layout();
    while (QLayoutItem* item = column->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    auto* box = new QWidget;
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(Spacing::tight * 2);
    column->addWidget(box);
    return inner;
}

void DraftCardDialog::placeLater()
{
    placeAgain();
    QPointer<DraftCardDialog> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->placeAgain();
    });
}

} // namespace kv
