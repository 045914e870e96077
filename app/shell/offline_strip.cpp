/*
 * Builds a banner around a function that reads the hub afresh at each call; the hub's signals
 * carry no data to it and only make it refresh.
 */
#include "shell/offline_strip.h"

#include <QPointer>

#include "kit/controls/offline_marks.h"
#include "offline/offline_hub.h"
#include "offline/offline_texts.h"

namespace kv {

OfflineBanner* makeOfflineBanner(OfflineHub* hub, std::function<QString()> zone, QWidget* parent)
{
    QPointer<OfflineHub> layer(hub);
    auto read = [layer](const QString& zone) {
        // With no hub, or one already destroyed, the default strip is returned.
        if (!layer)
            return OfflineStrip{};
        const SyncSnapshot status = layer->status();
        const std::optional<QDateTime> notice = layer->cacheNotice();
        OfflineStrip strip;
        strip.shown = offlineBannerShown(status, notice);
        strip.text = strip.shown ? offlineBannerText(status, notice, zone) : QString();
        strip.online = status.online;
        strip.pending = status.pending;
        return strip;
    };
    auto* banner = new OfflineBanner(std::move(read), std::move(zone), parent);
    if (hub) {
        QObject::connect(hub, &OfflineHub::statusChanged, banner, &OfflineBanner::refresh);
        QObject::connect(hub, &OfflineHub::cacheNoticeChanged, banner, &OfflineBanner::refresh);
        // Queued, so the refresh runs after the hub's destructor has finished, when `layer` reads
        // null.
        QObject::connect(hub, &QObject::destroyed, banner, &OfflineBanner::refresh, Qt::QueuedConnection);
    }
    return banner;
}

} // namespace kv
