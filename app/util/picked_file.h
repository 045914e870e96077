#pragma once
// A file the user chose, from the file dialog or dropped on a window: read from `path` when it
// has one, else taken from `bytes` (a source that already holds the content, a pasted picture).
#include <QByteArray>
#include <QString>

namespace kv {

struct PickedFile {
    QString name;
    QString path;
    QByteArray bytes{};
    // The length the source already knew; 0 when it did not (the file on disk is asked then).
    qint64 size = 0;
};

} // namespace kv
