#include "features/imports/logic/import_drop_rules.h"

namespace kv {

DroppedFiles splitDroppedUrls(const QList<QUrl>& urls)
{
    // A remote address goes to the check as no path, which refuses it for its kind.
    QStringList paths;
    for (const QUrl& url : urls)
        paths << (url.isLocalFile() ? url.toLocalFile() : QString());
    return checkImportFiles(paths);
}

} // namespace kv
