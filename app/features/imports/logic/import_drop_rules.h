#pragma once
// Which dragged addresses become imports: local files that pass the import check
// (import_file_check.h). Remote addresses, folders (even one named "x.pdf") and other kinds
// are refused; empty and damaged files are counted apart.
#include <QList>
#include <QStringList>
#include <QUrl>

#include "features/imports/logic/import_file_check.h"

namespace kv {

using DroppedFiles = CheckedImportFiles;

DroppedFiles splitDroppedUrls(const QList<QUrl>& urls);

} // namespace kv
