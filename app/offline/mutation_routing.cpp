#include "offline/mutation_routing.h"
#include "services/sync_paths.h"

#include <QRegularExpression>

namespace kv {

using namespace Qt::StringLiterals;

namespace {

const QRegularExpression& routingCompanyPath()
{
    // Anchored at both ends of the whole text: a line break is no end of the path.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(syncpaths::dossierPattern()));
    return pattern;
}

} // namespace

QString segmentOfResource(const QString& resource)
{
    QString name = resource;
    return name.replace(u'_', u'-');
}

std::optional<QString> companyOfPath(const QString& path)
{
    const QRegularExpressionMatch match = routingCompanyPath().match(path);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

QString subPathOf(const QString& path)
{
    const QRegularExpressionMatch match = routingCompanyPath().match(path);
    return match.hasMatch() ? match.captured(2) : QString();
}

} // namespace kv
