/*
 * Sorts addresses by scheme and builds mail and web ones; a scheme that classifyLink does not name
 * falls through to refused.
 */
#include "util/link_rules.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace kv {

LinkKind classifyLink(const QUrl& url)
{
    if (!url.isValid() || url.isRelative())
        return LinkKind::refused;
    const QString scheme = url.scheme().toLower();
    // The host is required because "https:" with nothing after it would otherwise count as a web
    // page.
    if (scheme == u"https"_s || scheme == u"http"_s)
        return url.host().isEmpty() ? LinkKind::refused : LinkKind::web;
    if (scheme == u"mailto"_s)
        return url.path().trimmed().isEmpty() ? LinkKind::refused : LinkKind::mail;
    if (scheme == u"kestravon"_s)
        return LinkKind::app;
    return LinkKind::refused;
}

QUrl mailLink(const QString& address, const QString& subject)
{
    static const QRegularExpression plain(uR"(^[^\s@?&#/]+@[^\s@?&#/]+$)"_s);
    const QString to = address.trimmed();
    if (!plain.match(to).hasMatch())
        return QUrl();
    QUrl url;
    url.setScheme(u"mailto"_s);
    url.setPath(to);
    // Encoding turns "a&b" into "a%26b", so an ampersand stays in the subject instead of starting
    // another field.
    url.setQuery(u"subject="_s + QString::fromLatin1(QUrl::toPercentEncoding(subject)), QUrl::StrictMode);
    return url;
}

QUrl websiteLink(const QString& written)
{
    const QString trimmed = written.trimmed();
    const bool schemed = trimmed.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive)
                         || trimmed.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
    return QUrl(schemed ? trimmed : QStringLiteral("https://") + trimmed);
}

} // namespace kv
