#include "features/imports/logic/import_file_check.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "features/documents/logic/import_files.h"
#include "l10n/strings.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// How far from either end the PDF marks may stand: readers accept a little before the
// header and after the end mark, so the check does too.
constexpr qint64 kPdfMarkWindow = 1024;

// A PDF starts with its header and ends with "%%EOF"; a file cut short in a download or a
// copy has lost the end mark, and one that is not a PDF at all has no header.
bool looksLikeWholePdf(QFile& file)
{
    const QByteArray head = file.read(kPdfMarkWindow);
    if (!head.contains("%PDF-"))
        return false;
    const qint64 size = file.size();
    if (!file.seek(std::max<qint64>(0, size - kPdfMarkWindow)))
        return false;
    return file.read(kPdfMarkWindow).contains("%%EOF");
}

} // namespace

ImportFileRefusal importFileRefusal(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !isImportableFile(info.fileName()))
        return ImportFileRefusal::kind;
    if (info.size() == 0)
        return ImportFileRefusal::empty;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ImportFileRefusal::damaged;
    if (fileExtension(info.fileName()) == u"pdf" && !looksLikeWholePdf(file))
        return ImportFileRefusal::damaged;
    return ImportFileRefusal::none;
}

CheckedImportFiles checkImportFiles(const QStringList& paths)
{
    CheckedImportFiles out;
    for (const QString& path : paths) {
        switch (importFileRefusal(path)) {
        case ImportFileRefusal::none:
            out.accepted << path;
            break;
        case ImportFileRefusal::kind:
            ++out.refused;
            break;
        case ImportFileRefusal::empty:
        case ImportFileRefusal::damaged:
            ++out.unreadable;
            break;
        }
    }
    return out;
}

QString importRefusalText(const CheckedImportFiles& checked)
{
    QStringList parts;
    if (checked.refused > 0)
        parts << Strings::plural(u"imports.unsupported_files"_s, checked.refused,
                                 {{u"count"_s, QString::number(checked.refused)}});
    if (checked.unreadable > 0)
        parts << Strings::plural(u"imports.unreadable_files"_s, checked.unreadable,
                                 {{u"count"_s, QString::number(checked.unreadable)}});
    return parts.join(u' ');
}

} // namespace kv
