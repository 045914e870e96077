#pragma once
// Which dragged addresses become imports: local regular files of an importable kind. Remote
// addresses, folders (even one named "x.pdf") and other kinds are refused and counted.
#include <QList>
#include <QStringList>
#include <QUrl>

namespace kv {

struct DroppedFiles {
    QStringList accepted; // local paths, in the order dropped
    int refused = 0;
};

DroppedFiles splitDroppedUrls(const QList<QUrl>& urls);

} // namespace kv
