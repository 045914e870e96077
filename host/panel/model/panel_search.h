#pragma once
// The readers of the three search answers and the merge of service and local hits.
#include <QList>

#include "panel_values.h"

namespace kv::panel {

// "documents", "bank" and "imports", in that order.
QList<QxHit> parseSearch(const Json& answer);
QList<QxHit> parseCloud(const Json& answer);
QList<QxHit> parseMessages(const Json& answer);

// The first list's hits, then the second's, one per identity: a later duplicate only adds its
// snippet, file address and local file to a kept hit that has no local file. Then ordered by
// group, stably.
QList<QxHit> mergeHits(const QList<QxHit>& first, const QList<QxHit>& second);

} // namespace kv::panel
