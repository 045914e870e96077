#pragma once
// What the writers' tests share: the entries of a written archive, read back with libzip, and
// the outside programs that check a written file (poppler's tools, qpdf, unzip, LibreOffice),
// each run only where it is installed.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace kvtest {

struct ZipEntry {
    QString name;
    QByteArray bytes;
    int method = 0;    // ZIP_CM_*
    unsigned mode = 0; // Unix permission bits
};

// Every entry in archive order; empty when the bytes are no archive (`readable` then false).
std::vector<ZipEntry> zipEntries(const QByteArray& archive, bool* readable = nullptr);

// The program's standard output when it is installed and exits with 0; nothing when it is
// missing (`missing` set) or fails (its error output in `failure`).
struct ToolRun {
    bool missing = false;
    bool ok = false;
    QByteArray out;
    QByteArray failure;
};
ToolRun runTool(const QString& program, const QStringList& arguments);

// A written worksheet's cells by row and column (from 0), read with an XML reader: an inline
// text, a number's text, or an empty cell.
struct SheetCell {
    enum Kind { Empty, Text, Number } kind = Empty;
    QString text;
    int format = 0;
};
std::map<std::pair<int, int>, SheetCell> sheetCells(const QByteArray& xml);

// The fields of a CSV text: fields between double quotes may hold the separator, doubled
// quotes and line breaks.
std::vector<QStringList> csvRows(const QString& text, QChar separator);

// Writes the bytes to a file of the folder and gives its path.
QString writeFileIn(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);

} // namespace kvtest
