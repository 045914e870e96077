#pragma once
// The rules about documentation addresses: a page's address on the site, the section of a
// page path, what a link inside a page leads to, and where a link that leaves the
// documentation may go.
#include <QString>
#include <QUrl>

#include <optional>

namespace kv {

struct HelpLink {
    QString path;
    std::optional<QString> anchor;
    bool operator==(const HelpLink&) const = default;
};

namespace help_topics {

// The languages the site is written in.
bool isSiteLanguage(const QString& code);

// site + "/" + lang + "/" + path, and "#" + anchor when one is given.
QUrl pageUrl(const QUrl& site, const QString& path, const QString& lang, const std::optional<QString>& anchor = {});
// The part of a page path before its first "/".
QString sectionOf(const QString& path);
// The page (and anchor) a link of the page `current` leads to; none when it leads outside the
// documentation.
std::optional<HelpLink> parseLink(const QString& href, const std::optional<QString>& current, const QUrl& site);

// Where a link that leaves the documentation may be opened: a link without a scheme is read
// against `base` (the address of the page it was found on, so "/faq" is the site's own page);
// only web and mail addresses come back. Everything else (javascript:, file:, the
// application's own kestravon: links, which a page must never follow for the user) is none.
std::optional<QUrl> outsideAddress(const QString& href, const QUrl& base);

} // namespace help_topics

} // namespace kv
