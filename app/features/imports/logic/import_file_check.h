#pragma once
// The one check a file passes before it is sent for import, whether it was dropped or picked:
// a local regular file of an importable kind, not empty, and for a PDF one that looks whole.
// A picker lets a path be typed past its filter, so what it answers is checked as a drop is.
#include <QString>
#include <QStringList>

namespace kv {

enum class ImportFileRefusal {
    none,
    kind,    // not a local regular file of an importable kind
    empty,   // zero bytes
    damaged, // cannot be read, or a PDF without its header or its end mark
};

ImportFileRefusal importFileRefusal(const QString& path);

struct CheckedImportFiles {
    QStringList accepted; // in the order given
    int refused = 0;      // of a kind that is not imported
    int unreadable = 0;   // empty or damaged
};

CheckedImportFiles checkImportFiles(const QStringList& paths);

// What the user is told about the files left out: "imports.unsupported_files" and/or
// "imports.unreadable_files" with their counts; empty when none was left out.
QString importRefusalText(const CheckedImportFiles& checked);

} // namespace kv
