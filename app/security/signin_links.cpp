/*
 * Reads links into typed targets and gives none for whatever does not fit. The parsers for open
 * links, panel links and sign-on tokens start from parsed(), check scheme and host, and then pick
 * out their own parts; parseReset() takes an address that is already a QUrl. The parsers keep no
 * state between calls, so they can run on the same link in any order. Identifiers pass through
 * isIdentifier() before they reach a target.
 */
#include "security/signin_links.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>

namespace kv::links {

using namespace Qt::StringLiterals;

namespace {

const QString kScheme = u"kestravon"_s;

// Surrounding blanks are dropped before the strict parse. An address without a scheme is refused,
// because the parsers decide by scheme.
std::optional<QUrl> parsed(const QString& link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

// Keeps an absent key apart from one with an empty value: the first gives none, the second an
// empty text.
std::optional<QString> value(const QUrlQuery& query, const QString& key)
{
    if (!query.hasQueryItem(key))
        return std::nullopt;
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

// A malformed identifier counts as absent and does not by itself refuse the link.
std::optional<QString> identifier(const QUrlQuery& query, const QString& key)
{
    auto v = value(query, key);
    if (v && isIdentifier(*v))
        return v;
    return std::nullopt;
}

// The path's segments without the leading "/"; one trailing "/" adds no segment.
QStringList segments(const QUrl& url)
{
    // The path is decoded before it is split, so an encoded slash separates segments too.
    // "/company/42/" gives "company" and "42".
    QString path = url.path(QUrl::FullyDecoded);
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    if (path.endsWith(u'/'))
        path.chop(1);
    if (path.isEmpty())
        return {};
    return path.split(u'/');
}

std::optional<ResetLink> fromQuery(const QUrlQuery& query)
{
    const QString token = value(query, u"token"_s).value_or(QString()).trimmed();
    const QString email = value(query, u"email"_s).value_or(QString()).trimmed();
    if (token.isEmpty() || email.isEmpty())
        return std::nullopt;
    return ResetLink{token, email};
}

} // namespace

QString webAppHost()
{
    // A blank value counts as unset and gives the built-in host.
    const QString fromEnvironment = qEnvironmentVariable("KESTRAVON_WEB_HOST").trimmed();
    return fromEnvironment.isEmpty() ? u"app.kestravon.eu"_s : fromEnvironment;
}

QString ssoTokenTag() { return u"kv1"_s; }

bool isIdentifier(const QString& value)
{
    static const QRegularExpression pattern(u"^[A-Za-z0-9_.\\-]{1,120}$"_s);
    // "." and ".." fit the first pattern but are path steps, so they are refused here; "a..b"
    // passes.
    static const QRegularExpression dotsOnly(u"^\\.+$"_s);
    return pattern.match(value).hasMatch() && !dotsOnly.match(value).hasMatch();
}

std::optional<QString> panelTab(const QString& word)
{
    // A link's word is the tab's id; links open these tabs only.
    static const QStringList tabs{u"documents"_s, u"bank"_s, u"vat"_s, u"drafts"_s, u"messenger"_s, u"cloud"_s};
    if (tabs.contains(word))
        return word;
    return std::nullopt;
}

std::optional<QxOpenTarget> parseOpen(const QString& link, const QString& webHost)
{
    const auto url = parsed(link);
    if (!url)
        return std::nullopt;
    const bool ours = url->scheme() == kScheme;
    const bool web =
        url->scheme() == u"https"_s && !webHost.isEmpty() && url->host().compare(webHost, Qt::CaseInsensitive) == 0;
    if (!ours && !web)
        return std::nullopt;
    const QUrlQuery query(*url);
    // An absent key compares unequal to the text as well, so one test covers both cases.
    if (value(query, u"qx_open"_s) != u"messenger"_s)
        return std::nullopt;
    QxOpenTarget target{identifier(query, u"shop"_s), identifier(query, u"fid"_s), identifier(query, u"company"_s)};
    // "fid" alone is not enough. A malformed "shop" beside a good "company" still gives a target,
    // with the shop left empty.
    if (!target.shop && !target.company)
        return std::nullopt;
    return target;
}

std::optional<QxPanelTarget> parsePanel(const QString& link)
{
    const auto url = parsed(link);
    if (!url || url->scheme() != kScheme || url->host() != u"open"_s)
        return std::nullopt;
    const QUrlQuery query(*url);
    // Links with this key are parseOpen()'s, so one link cannot become both an open and a panel
    // target.
    if (query.hasQueryItem(u"qx_open"_s))
        return std::nullopt;
    const QStringList parts = segments(*url);
    if (parts.isEmpty())
        return std::nullopt;
    const QString& first = parts.first();
    if (first == u"company"_s) {
        if (parts.size() != 2 || !isIdentifier(parts.at(1)))
            return std::nullopt;
        QxPanelTarget target{u"company"_s, parts.at(1), std::nullopt, std::nullopt, std::nullopt};
        // The optional parts are judged one by one, and a bad one is left out while the company
        // still opens. A "q" of 121 characters, for instance, gives a target without a query.
        if (const auto tab = value(query, u"tab"_s))
            target.tab = panelTab(*tab);
        if (const auto q = value(query, u"q"_s); q && q->size() <= 120)
            target.query = q;
        static const QRegularExpression digits(u"^[0-9]{1,18}$"_s);
        if (const auto doc = value(query, u"rq_doc"_s); doc && digits.match(*doc).hasMatch())
            target.documentId = doc;
        return target;
    }
    // These words stand alone; further path segments and query values are not carried into the
    // target.
    if (first == u"new-dossier"_s || first == u"prospect"_s || first == u"messenger"_s || first == u"home"_s)
        return QxPanelTarget{first, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    return std::nullopt;
}

std::optional<QString> ssoToken(const QString& link, const QString& webHost, const QString& tag)
{
    static const QRegularExpression tagForm(u"^[a-z]{2}1$"_s);
    // The tag must be two lower-case letters and a 1, so "kv1" goes on and "KV1" gives none.
    if (!tagForm.match(tag).hasMatch())
        return std::nullopt;
    const auto url = parsed(link);
    if (!url)
        return std::nullopt;
    const bool ours = url->scheme() == kScheme && url->host() == u"sso"_s;
    const bool web = url->scheme() == u"https"_s && !webHost.isEmpty()
                     && url->host().compare(webHost, Qt::CaseInsensitive) == 0
                     && (url->path() == u"/sso"_s || url->path() == u"/sso/"_s);
    if (!ours && !web)
        return std::nullopt;
    // The token is taken from the fragment, which a browser does not send to the server, and not
    // from the query.
    const QString fragment = url->fragment(QUrl::FullyDecoded);
    if (!fragment.startsWith(u"t="_s))
        return std::nullopt;
    const QString token = fragment.mid(2);
    // Built on each call because the tag is a parameter. The token has five parts joined by dots:
    // tag, digits, 20 to 64 letters or digits, digits, and a last part without dots. Anything
    // appended with "&" fails the match.
    const QRegularExpression pattern(u"^"_s + QRegularExpression::escape(tag)
                                     + u"\\.[0-9]+\\.[A-Za-z0-9]{20,64}\\.[0-9]+\\.[A-Za-z0-9_\\-]+$"_s);
    if (!pattern.match(token).hasMatch())
        return std::nullopt;
    return token;
}

std::optional<ResetLink> parseReset(const QUrl& address)
{
    if (!address.isValid())
        return std::nullopt;
    QString path = address.path();
    // Trailing slashes are dropped, but a path of just "/" is kept.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (path.endsWith(u"/reset-password"_s)) {
        // An incomplete query does not end the search; the fragment is tried next.
        if (auto link = fromQuery(QUrlQuery(address)))
            return link;
    }
    // The fragment stays encoded until QUrlQuery has split it. Decoding first would turn a "%26"
    // inside a value into a separator and cut the value short.
    const QString fragment = address.fragment(QUrl::FullyEncoded);
    const QString prefix = u"/reset-password?"_s;
    if (fragment.startsWith(prefix))
        return fromQuery(QUrlQuery(fragment.mid(prefix.size())));
    return std::nullopt;
}

} // namespace kv::links
