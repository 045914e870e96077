#include "features/sales/ui/draft_card_dialog.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

#include "kit/controls/layout_clearing.h"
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

void DraftCardDialog::remake(const std::function<void(QVBoxLayout*)>& fill)
{
    // The old widgets must leave the card at once: left standing until their deletion, a Tab
    // could still reach them, and their going would then drop the keyboard out of the card,
    // onto the page under it.
    const FocusKeep keep(m_focus, this, {m_content});
    QLayout* column = m_content->layout();
    clearLayout(column);
    auto* box = new QWidget;
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(Spacing::tight * 2);
    column->addWidget(box);
    fill(inner);
    // Shown now, so that the keyboard finds its place in it before this returns.
    showAddedNow(column);
    placeLater();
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
