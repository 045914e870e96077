#pragma once
// What the phone's data hub holds of the service's answers: one inbox conversation, the state
// of one dossier at a glance and one colleague of the user's firms. Every member is read
// tolerantly: a missing or wrongly typed value takes its default and never fails the answer.
#include <QDateTime>
#include <QString>

#include <optional>

#include "models/json_read.h"

namespace kv {

// One entry of the messenger inbox.
struct MobileConversation {
    QString company; // the dossier's public token
    QString name;
    std::optional<QString> code;
    std::optional<QString> iconUrl; // the icon, else the logo
    std::int64_t unread = 0;
    std::optional<Json> lastMessage;

    static MobileConversation fromJson(const Json& item);

    QString preview() const;
    QString sender() const;
    // When the last message was written; none when absent or unreadable.
    std::optional<QDateTime> at() const;
    bool hasFiles() const;
};

// The state of one dossier at a glance.
struct DossierGlance {
    std::int64_t pendingDocuments = 0;
    std::int64_t unread = 0;
    std::optional<QString> peppol;
    bool coda = false;
    std::int64_t codaPending = 0;
    std::optional<QDateTime> codaLastAt;

    bool peppolActive() const;
    // One object of the phone overview's "companies"; `key` receives the dossier's token.
    static DossierGlance fromJson(const Json& object, QString* key);
};

// A member of one of the user's firms.
struct MobileContact {
    QString name;
    QString email;
    QString firm;
};

// The member's text as the service printed it ("12" for the number 12), empty when absent.
QString mobileTextOf(const Json& object, std::string_view key);
// A number truncated to an integer; absent, null or not a number gives 0.
std::int64_t mobileCount(const Json& object, std::string_view key);

} // namespace kv
