/*
 * Builds documentation page addresses and works out where a link found in a page leads. parseLink
 * reduces an href to "section/page" plus an anchor, resolving relative links against the current
 * page. outsideAddress turns an href into a complete address and lets only web and mail schemes
 * through. Both return nothing for a link they do not accept, and no function keeps state between
 * calls.
 */
#include "features/help/logic/help_topics.h"

#include <QRegularExpression>
#include <QStringList>

namespace kv {

using namespace Qt::StringLiterals;

namespace help_topics {

bool isSiteLanguage(const QString& code) { return code == u"fr" || code == u"nl" || code == u"en" || code == u"de"; }

QUrl pageUrl(const QUrl& site, const QString& path, const QString& lang, const std::optional<QString>& anchor)
{
    QString text = site.toString(QUrl::StripTrailingSlash) + u'/' + lang + u'/' + path;
    if (anchor)
        text += u'#' + *anchor;
    return QUrl(text);
}

QString sectionOf(const QString& path)
{
    const qsizetype slash = path.indexOf(u'/');
    return slash < 0 ? path : path.left(slash);
}

std::optional<HelpLink> parseLink(const QString& href, const std::optional<QString>& current, const QUrl& site)
{
    QString link = href.trimmed();
    if (link.isEmpty())
        return std::nullopt;
    std::optional<QString> anchor;
    // The fragment goes before the query, since "#" ends a query: "a/b?x=1#top" gives path "a/b"
    // and anchor "top". A bare "#" leaves the anchor unset.
    if (const qsizetype hash = link.indexOf(u'#'); hash >= 0) {
        const QString after = link.mid(hash + 1);
        if (!after.isEmpty())
            anchor = after;
        link.truncate(hash);
    }
    if (link.isEmpty()) {
        if (!current)
            return std::nullopt;
        return HelpLink{*current, anchor};
    }
    if (const qsizetype query = link.indexOf(u'?'); query >= 0)
        link.truncate(query);
    const QString lower = link.toLower();
    QString path = link;
    if (lower.startsWith(u"http://") || lower.startsWith(u"https://") || lower.startsWith(u"//")) {
        // A link starting with "//" has no scheme, so one is added for QUrl to find its host.
        const QUrl url(lower.startsWith(u"//") ? u"https:"_s + link : link);
        if (!url.isValid() || url.host().isEmpty() || url.host().compare(site.host(), Qt::CaseInsensitive) != 0)
            return std::nullopt;
        path = url.path();
    } else if (link.contains(u':')) {
        return std::nullopt;
    }
    QStringList segments;
    for (const QString& segment : path.split(u'/', Qt::SkipEmptyParts))
        if (segment != u".")
            segments << segment;
    // With current "guide/start", "../faq/login.html" drops "start", then "guide", and gives
    // "faq/login". A ".." beyond the top is ignored.
    if (!path.startsWith(u'/') && current && !segments.isEmpty()) {
        QStringList resolved = current->split(u'/', Qt::SkipEmptyParts);
        if (!resolved.isEmpty())
            resolved.removeLast();
        for (const QString& segment : segments) {
            if (segment == u"..") {
                if (!resolved.isEmpty())
                    resolved.removeLast();
            } else {
                resolved << segment;
            }
        }
        segments = resolved;
    }
    if (!segments.isEmpty() && isSiteLanguage(segments.first()))
        segments.removeFirst();
    if (segments.size() < 2)
        return std::nullopt;
    QString page = segments.last();
    for (const QString& suffix : {u".html"_s, u".htm"_s})
        if (page.endsWith(suffix)) {
            page.chop(suffix.size());
            break;
        }
    // Only the last two segments count, so "/docs/fr/guide/start.html" also gives "guide/start".
    return HelpLink{segments.at(segments.size() - 2) + u'/' + page, anchor};
}

std::optional<QUrl> outsideAddress(const QString& href, const QUrl& base)
{
    const QString link = href.trimmed();
    if (link.isEmpty())
        return std::nullopt;
    static const QRegularExpression scheme(u"^([A-Za-z][A-Za-z0-9+.\\-]*):"_s);
    QUrl url;
    // A link with its own scheme ignores the base; any other takes the base's scheme, which is why
    // the scheme is checked only after resolving.
    if (const QRegularExpressionMatch match = scheme.match(link); match.hasMatch())
        url = QUrl(link, QUrl::StrictMode);
    else
        url = base.resolved(QUrl(link, QUrl::StrictMode));
    if (!url.isValid())
        return std::nullopt;
    const QString kind = url.scheme().toLower();
    if ((kind == u"http" || kind == u"https") && !url.host().isEmpty())
        return url;
    if (kind == u"mailto" && !url.path().isEmpty())
        return url;
    return std::nullopt;
}

} // namespace help_topics

} // namespace kv
