#pragma once
// One account the phone layout keeps on this device, so that a person can move between the
// accounts they use without typing a password again. Its session token is kept apart, in the
// keychain (AccountStore); what is here is only what the account lists show.
#include <QDateTime>
#include <QString>

#include <optional>

#include "models/company.h"
#include "models/json_read.h"

namespace kv {

struct SavedAccount {
    QString id; // the user's numeric identifier in decimal: the account's key everywhere
    QString name;
    QString email;
    std::optional<QString> firm;       // the user's first firm when last remembered
    std::optional<QDateTime> lastUsed; // local time
    bool needsSignIn = false;          // its session is gone: only the password opens it

    // A copy with `needsSignIn` and whatever else is given; an absent value keeps the old one
    // (so the firm cannot be cleared here). The identifier never changes.
    SavedAccount copyWith(bool needsSignInNow, std::optional<QString> newName = std::nullopt,
                          std::optional<QString> newEmail = std::nullopt, std::optional<QString> newFirm = std::nullopt,
                          std::optional<QDateTime> newLastUsed = std::nullopt) const;

    // The first letters of the first two words of the name, else the first letter of the
    // address, else "?".
    QString initials() const;

    Json toJson() const;
    // Tolerant: "id" of any kind becomes its text, a bad "last_used" gives none, and only a
    // boolean true marks "needs_sign_in". Throws RecordReadError for a value that is no object.
    static SavedAccount fromJson(const Json& json);

    // What the account of a signed-in user is, before it is stored.
    static SavedAccount fromUser(const CurrentUser& user);

    bool operator==(const SavedAccount&) const = default;
};

// The initials of a person's name as the phone's avatars show them: the first letters of the
// first two words, upper-cased; empty for a blank name.
QString nameInitials(const QString& name);

} // namespace kv
