#pragma once
// The kestravon:// links of the sign-in road, read as plain values: messenger open links,
// the quick panel's links, single-sign-on tokens and password-reset addresses.
//
// Every identifier taken from a link must match the strict identifier pattern in full and
// may not be made of dots only, so a value from a link can never name "." or ".." once it
// becomes a path segment. Links carry secrets (sign-on tokens, reset tokens): nothing here
// logs a link or a part of one.
#include <QString>
#include <QUrl>

#include <optional>

namespace kv {

// A messenger open link: the dossier (or the shop and fid the service resolves into one).
struct QxOpenTarget {
    std::optional<QString> shop;
    std::optional<QString> fid;
    std::optional<QString> company;
    bool operator==(const QxOpenTarget&) const = default;
};

// A quick-panel link: "company" (with its dossier, tab, search and document), "new-dossier",
// "prospect", "messenger" or "home".
struct QxPanelTarget {
    QString action;
    std::optional<QString> company;
    std::optional<QString> tab; // a workspace tab's id
    std::optional<QString> query;
    std::optional<QString> documentId;
    bool operator==(const QxPanelTarget&) const = default;
};

// A password reset link: token and e-mail, both trimmed and never empty.
struct ResetLink {
    QString token;
    QString email;
    bool operator==(const ResetLink&) const = default;
};

namespace links {

// The host of the service's web application, against which https links are matched: the
// environment variable KESTRAVON_WEB_HOST when set, else the build's choice.
QString webAppHost();
// The version tag the service puts in front of its sign-on tokens (two letters and "1").
QString ssoTokenTag();

// 1 to 120 letters, digits, "_", "." or "-", and not dots only.
bool isIdentifier(const QString& value);

std::optional<QxOpenTarget> parseOpen(const QString& link, const QString& webHost = webAppHost());
std::optional<QxPanelTarget> parsePanel(const QString& link);
// The sign-on token of a link, or none.
std::optional<QString> ssoToken(const QString& link, const QString& webHost = webAppHost(),
                                const QString& tag = ssoTokenTag());
// A reset link from an address whose path ends with "/reset-password" (trailing slashes
// allowed) and whose query has "token" and "email", or whose fragment is
// "/reset-password?" followed by such a query.
std::optional<ResetLink> parseReset(const QUrl& address);

// The workspace tab of a panel link's "tab" word, or none.
std::optional<QString> panelTab(const QString& word);

} // namespace links
} // namespace kv
