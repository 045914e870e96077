#include "features/imports/logic/import_drop_rules.h"

#include <QFileInfo>

#include "features/documents/logic/import_files.h"

namespace kv {

DroppedFiles splitDroppedUrls(const QList<QUrl>& urls)
{
    DroppedFiles out;
    for (const QUrl& url : urls) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        const QFileInfo info(path);
        if (!path.isEmpty() && info.isFile() && isImportableFile(info.fileName()))
            out.accepted << path;
        else
            ++out.refused;
    }
    return out;
}

} // namespace kv
