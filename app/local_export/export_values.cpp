/*
 * Gives the export values their fixed enum names, removes a scratch folder on destruction, and
 * builds each error's text at construction so that what() only hands out a pointer.
 */
#include "local_export/export_values.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace kv {

QString textOf(LocalExportOrigin origin)
{
    return origin == LocalExportOrigin::device ? u"LocalExportOrigin.device"_s : u"LocalExportOrigin.serverCopy"_s;
}

QString textOf(ExportPath path)
{
    switch (path) {
    case ExportPath::local:
        return u"ExportPath.local"_s;
    case ExportPath::server:
        return u"ExportPath.server"_s;
    case ExportPath::fallback:
        break;
    }
    return u"ExportPath.fallback"_s;
}

ExportScratchFolder::~ExportScratchFolder()
{
    // QDir reads an empty path as the working directory, which would then be deleted.
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
}

// `reason` is declared before `m_what`, so the text reads the filled member, not the moved-from
// parameter.
LocalExportDenied::LocalExportDenied(QString reason_)
    : reason(std::move(reason_)), m_what("local export denied: " + reason.toStdString())
{}

LocalExportUnavailable::LocalExportUnavailable(QString type_, QString reason_)
    : type(std::move(type_)), reason(std::move(reason_)),
      m_what("local export unavailable: " + type.toStdString() + " (" + reason.toStdString() + ")")
{}

} // namespace kv
