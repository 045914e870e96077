#pragma once
// The assistant-protocol records: the user's status per firm, the assistant tokens (personal
// and OAuth apps) and the firm's access policy with its one-change bodies, the local change
// shown before the service answers and the copy put back when it refuses.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include "models/json_read.h"

namespace kv::developer {

// "off", "read" or "write"; any other word is "off".
QString knownLevel(const QString& level);
// The catalogue key of a level's label ("mcp.level." or, short, "mcp.level_short.").
QString levelKey(const QString& level, bool shortLabel = false);
// The role's text of the catalogue, the role itself when it has none.
QString roleLabel(const QString& role);

struct McpFirmStatus {
    QString token;
    QString name;
    bool enabled = false;
    QString myRole;
    QString myLevel = QStringLiteral("off");
    bool canManage = false;
    static McpFirmStatus read(const Json& row);
    // The level the user has: none while the firm keeps the assistant off.
    QString shownLevel() const { return enabled ? knownLevel(myLevel) : QStringLiteral("off"); }
};

struct McpStatus {
    QString serverUrl;
    std::vector<McpFirmStatus> firms; // the view's firm first, the others in answer order
    bool noAccess = false;            // "has_access" exactly false while there is a firm
    std::int64_t independentDossiers = 0;
};
// `firm`: the view's firm, listed first; `defaultUrl`: shown when the answer names none.
McpStatus readStatus(const Json& answer, const QString& firm, const QString& defaultUrl);

struct McpToken {
    QString id;
    QString kind = QStringLiteral("personal");
    QString name;
    std::optional<QString> clientName;
    QStringList scopes{QStringLiteral("read")};
    std::optional<QStringList> companies; // none: every dossier
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> expiresAt;
    std::optional<QDateTime> lastUsedAt;
    static McpToken read(const Json& row);
    bool isOauth() const { return kind == u"oauth"; }
    bool canWrite() const { return scopes.contains(QStringLiteral("write")); }
    QString label() const;
    bool expired(const QDateTime& now) const { return expiresAt && *expiresAt < now; }
};

// ---- the firm's policy --------------------------------------------------------------------
struct McpMember {
    std::int64_t userId = 0;
    QString name;
    QString email;
    QString role;
    std::optional<QString> override; // none: follows the role
    QString effective = QStringLiteral("off");
    static McpMember read(const Json& row);
    bool operator==(const McpMember&) const = default;
};

struct McpPolicy {
    bool enabled = false;
    std::vector<std::pair<QString, QString>> roles; // role to level, in the answer's order
    QStringList roleOrder;
    std::vector<McpMember> members;
    bool canManage = false;

    static McpPolicy read(const Json& answer);
    Json toJson() const;
    // The level of `role`, none when the policy names none.
    std::optional<QString> roleLevel(const QString& role) const;
    // Every member's level in force: off while the assistant is off, else the override, else
    // the role's level, else off.
    void recompute();
    bool operator==(const McpPolicy&) const = default;
};

// One change, as the card shows it before the answer and sends it.
struct PolicyChange {
    Json body;
    // Applies the change to the policy shown (then recompute).
    void applyTo(McpPolicy& policy) const;
};
PolicyChange enableChange(bool enabled);
PolicyChange roleChange(const QString& role, const QString& level);
// `level`: none to let the member follow the role again.
PolicyChange memberChange(std::int64_t userId, const std::optional<QString>& level);

} // namespace kv::developer
