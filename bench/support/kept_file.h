#pragma once
// A benchmark's document kept to look at: with KV_WRITERS_DIR set (as the writers' dossier test
// reads it), the bytes are written there under `name`, so two builds' pages can be compared.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace kvbench {

inline void keepFile(const QString& name, const QByteArray& bytes)
{
    const QString dir = qEnvironmentVariable("KV_WRITERS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QFile file(dir + u'/' + name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace kvbench
