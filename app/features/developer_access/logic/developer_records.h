#pragma once
// The records of developer access read from the service's answers, with their rules: personal
// API tokens and the new-token form, the firm's webhooks with their form, deliveries and tests.
// Ids come as numbers or texts and are kept as text; a record without one offers no action.
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "models/json_read.h"

namespace kv::developer {

// "" for a missing value, else its text.
QString textOf(const Json* value);
// The value's text read as a whole number, none otherwise ("3" gives 3, "abc" and 3.5 none).
std::optional<std::int64_t> wholeOf(const Json* value);
// An instant written as ISO 8601, none when absent or unreadable.
std::optional<QDateTime> instantOf(const Json* value);
// The rows of a list answer: the answer when it is a list, else the first of `members` that
// holds one; only objects count. An answer of another shape reads as no list at all.
std::optional<std::vector<Json>> listOf(const Json& answer, std::initializer_list<const char*> members);

// A failure that tells this server does not offer the feature yet (HTTP 404, 405, 501).
bool notEnabled(int httpStatus);

// ---- tokens -------------------------------------------------------------------------------
// The abilities of a token row: a list's texts, a text split at commas and blanks; "*" means
// every known one.
QStringList abilities(const Json* value);
const QStringList& knownAbilities();

struct IntegrationToken {
    QString id;
    QString name;
    QStringList abilities;
    std::optional<QDateTime> expiresAt;
    std::optional<QDateTime> lastUsedAt;
    std::optional<QStringList> companies; // none: every dossier

    static IntegrationToken read(const Json& row);
    // "#" and the id when the name is empty.
    QString title() const;
    bool expired(const QDateTime& now) const;
    // The row's detail line: expiry, last use and dossiers, joined; times in `zone`.
    QString detail(const QDateTime& now, const QString& zone) const;
};

// The new token's text of a creation answer, "" when it holds none.
QString createdToken(const Json& answer);

struct TokenForm {
    QString name;
    QStringList chosen{QStringLiteral("read")};
    std::optional<int> expiryDays = 90;
    bool allCompanies = true;
    QStringList selectedCompanies; // in the order they were ticked

    struct Errors {
        QString name;
        QString abilities;
        QString scope;
        bool any() const { return !name.isEmpty() || !abilities.isEmpty() || !scope.isEmpty(); }
    };
    Errors check() const;
    // What the dialog hands the creation; only call it when check() finds nothing.
    struct Request {
        QStringList abilities;
        std::optional<QStringList> companies;
        std::optional<QDateTime> expiresAt;
        QString name;
    };
    Request request(const QDateTime& now) const;
};
// The expiry choices in the dialog's order, 0 being "Never".
const std::vector<int>& expiryChoices();
QString expiryLabel(int days);

// ---- webhooks -----------------------------------------------------------------------------
const QStringList& defaultEvents();

struct FirmWebhook {
    QString id;
    QString url;
    QStringList events;
    bool isActive = true;
    static FirmWebhook read(const Json& row);
};

struct WebhookList {
    std::vector<FirmWebhook> webhooks;
    QStringList events; // the offered ones, empty when the answer names none
};
// None when the answer is no list of webhooks.
std::optional<WebhookList> readWebhooks(const Json& answer);

// An address the service may call: https (in any case) and a host with a dot.
bool webhookUrlValid(const QString& text);
// The dialog's events: the offered ones, then those of the webhook not offered any more.
QStringList offeredEvents(const QStringList& offered, const QStringList& own);

struct WebhookForm {
    QString url = QStringLiteral("https://");
    QSet<QString> selected;
    bool active = true;
    struct Errors {
        QString url;
        QString events;
        bool any() const { return !url.isEmpty() || !events.isEmpty(); }
    };
    Errors check() const;
    // {"url", "events" in the offered order, "is_active"}.
    Json body(const QStringList& offered) const;
};

struct WebhookDelivery {
    QString event;
    std::optional<std::int64_t> httpStatus;
    std::int64_t attempt = 1;
    std::optional<QDateTime> deliveredAt;
    QString rawStatus;
    bool succeeded = false;
    static WebhookDelivery read(const Json& row);
    // "success", "pending" or "failed".
    QString status() const;
};
// The signing secret of a creation answer, "" when it holds none.
QString signingSecret(const Json& answer);

struct TestOutcome {
    QString text;
    bool error = false;
};
// What a test's answer tells the user.
TestOutcome testOutcome(const Json& answer);

} // namespace kv::developer
