/*
 * Enlarges a scroll area's content by just what its scroll range lacks to reach a value.
 */
#include "kit/selection/scroll_room.h"

#include <QScrollArea>
#include <QScrollBar>

namespace kv {

std::optional<int> growForScroll(QScrollArea* area, int value)
{
    QWidget* content = area ? area->widget() : nullptr;
    if (!content || !area->widgetResizable())
        return std::nullopt;
    const int lacking = value - area->verticalScrollBar()->maximum();
    if (lacking <= 0)
        return std::nullopt;
    const int former = content->minimumHeight();
    // With a maximum of 0 and a wanted value of 12, content 300 high becomes 312. The resize
    // applies it at once, so the caller can scroll right after.
    content->setMinimumHeight(content->height() + lacking);
    content->resize(content->width(), content->minimumHeight());
    return former;
}

} // namespace kv
