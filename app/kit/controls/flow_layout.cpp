/*
 * Lays items out left to right and starts a new row when the next one no longer fits. Measuring
 * and placing both run through arrange, with sizes from itemSize, so the height reported for a
 * width matches the rows placed at that width. The last measured height is kept until invalidate,
 * which adding and taking an item both call.
 */
#include "kit/controls/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace kv {

// A negative line spacing means the same gap between rows as between items.
FlowLayout::FlowLayout(int spacing, QWidget* parent, int lineSpacing)
    : QLayout(parent), m_gap(spacing), m_lineGap(lineSpacing < 0 ? spacing : lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items; takeAt only hands each one over, so it is deleted here.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

int FlowLayout::heightForWidth(int width) const
{
    if (width != m_hfwWidth) {
        m_hfwHeight = arrange(QRect(0, 0, width, 0), false);
        m_hfwWidth = width;
    }
    return m_hfwHeight;
}

void FlowLayout::invalidate()
{
    m_hfwWidth = -1;
    QLayout::invalidate();
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // Rows can break between any two items, so the widest single item sets the width; the height
    // is the tallest item's, not that of wrapped rows.
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

QSize FlowLayout::itemSize(const QLayoutItem* item, int room)
{
    // An item wider than the whole row is narrowed to the row, never below its minimum, so
    // that it elides its own text rather than being clipped by the parent.
    QSize size = item->sizeHint();
    if (room > 0 && size.width() > room)
        size.setWidth(std::max(item->minimumSize().width(), room));
    // Text that wraps (a hint in a longer language) takes the height of its lines at that width.
    if (item->hasHeightForWidth())
        size.setHeight(std::max(size.height(), item->heightForWidth(size.width())));
    return size;
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    // Items of one row are centred vertically on the row's tallest item.
    QList<QList<QLayoutItem*>> rows{{}};
    QList<int> rowHeights{0};
    int x = area.x();
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = itemSize(item, area.width());
        // The first item of a row stays whatever its width, so no row is left empty by a break. In
        // an area 100 wide, an item at x 60 fits with width 40 and wraps with 41.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            rows.append(QList<QLayoutItem*>());
            rowHeights.append(0);
            x = area.x();
        }
        rows.last().append(item);
        rowHeights.last() = std::max(rowHeights.last(), hint.height());
        x += hint.width() + m_gap;
    }
    int y = area.y();
    for (int r = 0; r < rows.size(); ++r) {
        if (rows[r].isEmpty())
            continue;
        int rowX = area.x();
        if (alignment() & Qt::AlignRight) {
            // Starting at minus one gap cancels the one added after the last item: widths 30 and
            // 20 with gap 8 give 58.
            int width = -m_gap;
            for (const QLayoutItem* item : rows[r])
                width += itemSize(item, area.width()).width() + m_gap;
            rowX = std::max(area.x(), area.right() + 1 - width);
        }
        for (QLayoutItem* item : rows[r]) {
            const QSize hint = itemSize(item, area.width());
            if (apply)
                item->setGeometry(QRect(QPoint(rowX, y + (rowHeights[r] - hint.height()) / 2), hint));
            rowX += hint.width() + m_gap;
        }
        y += rowHeights[r] + m_lineGap;
    }
    // Takes back the line gap added after the last row; with no items and no margins that would go
    // below zero.
    return std::max(0, y - m_lineGap - rect.y() + m.bottom());
}

} // namespace kv
