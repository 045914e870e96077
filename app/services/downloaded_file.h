#pragma once
#include <QByteArray>
#include <QString>

namespace kv {

// A file fetched from the service.
struct DownloadedFile {
    QString fileName;
    QByteArray bytes;
    bool fromCache = false;
};

} // namespace kv
