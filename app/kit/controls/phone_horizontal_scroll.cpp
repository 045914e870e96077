#include "kit/controls/phone_horizontal_scroll.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "kit/controls/narrow_form_watch.h"
#include "theme/metrics.h"

using namespace Qt::StringLiterals;

namespace kv {

PhoneHorizontalScroll::PhoneHorizontalScroll(int minWidth, QWidget* child, QWidget* parent)
    : QWidget(parent), m_minWidth(minWidth), m_childMinWidth(child->minimumWidth()), m_child(child)
{
    setObjectName(u"phoneHorizontalScroll"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The content always sits in the scroller: it fills the viewport while nothing scrolls, so
    // switching forms never takes it out of its place (its focus and its scroll stay).
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"phoneHorizontalScroller"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(child);
    column->addWidget(m_scroll);
    m_form = new NarrowFormWatch(
        this, [minWidth](const QWidget* w) { return minWidth > 0 && Responsive::useCompactLists(w) && w->width() < minWidth; },
        [this](bool scrolls) { apply(scrolls); });
    apply(m_form->narrow());
}

bool PhoneHorizontalScroll::scrolls() const { return m_form->narrow(); }

void PhoneHorizontalScroll::apply(bool scrolls)
{
    m_child->setMinimumWidth(scrolls ? std::max(m_minWidth, m_childMinWidth) : m_childMinWidth);
    m_scroll->setHorizontalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

} // namespace kv
