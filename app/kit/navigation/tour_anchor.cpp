/*
 * Stores the id and the marking time as dynamic properties on the widget itself, so there is no
 * separate registry to clean up when a widget is destroyed.
 */
#include "kit/navigation/tour_anchor.h"

#include <QDeadlineTimer>
#include <QVariant>
#include <QWidget>

namespace kv {

namespace {

constexpr const char* kId = "kvTourAnchor";
constexpr const char* kMarked = "kvTourAnchorMarked";

} // namespace

void setTourAnchor(QWidget* widget, const QString& id)
{
    if (!widget)
        return;
    widget->setProperty(kId, id);
    // When it was marked, on the monotonic clock: a later mark under the same id wins.
    widget->setProperty(kMarked, QVariant::fromValue(QDeadlineTimer::current().deadlineNSecs()));
}

QWidget* findTourAnchor(const QWidget* window, const QString& id)
{
    if (!window || id.isEmpty())
        return nullptr;
    QWidget* best = nullptr;
    qint64 bestMark = 0;
    // Only descendants are searched, so an anchor set on `window` itself is not found.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->property(kId).toString() != id)
            continue;
        const qint64 mark = widget->property(kMarked).toLongLong();
        // `!best` admits the first match whatever its mark; on equal marks the widget visited
        // later wins.
        if (!best || mark >= bestMark) {
            best = widget;
            bestMark = mark;
        }
    }
    return best;
}

} // namespace kv
